// The app-wide error-report and feedback models, made once for the process: they take their
// settings from the stored preferences and put them in each save, and while either sheet shows
// the window registry keeps it in the window that was active when it opened.
#pragma once

#include <sigc++/sigc++.h>

#include <memory>
#include <string>
#include <vector>

#include "reports/feedback_model.hpp"
#include "reports/telemetry_model.hpp"
#include "settings/preferences_model.hpp"
#include "shell/app_model.hpp"
#include "support/main_queue.hpp"
#include "support/worker_queue.hpp"

namespace wren::app {

class AppReports {
 public:
  AppReports(AppModel& app, PreferencesModel& preferences, MainQueue& main, WorkerQueue& userInitiated,
             WorkerQueue& utility, const std::string& appVersion);
  ~AppReports();
  AppReports(const AppReports&) = delete;
  AppReports& operator=(const AppReports&) = delete;

  const std::shared_ptr<TelemetryModel>& telemetry() const { return telemetry_; }
  const std::shared_ptr<FeedbackModel>& feedback() const { return feedback_; }

 private:
  std::shared_ptr<TelemetryModel> telemetry_;
  std::shared_ptr<FeedbackModel> feedback_;
  std::vector<sigc::connection> connections_;
};

}  // namespace wren::app
