// The Privacy tab: whether a critical error offers to send an error report, where reports go,
// a made-up error to see the report dialog with, and where feedback goes. It edits the app-wide
// telemetry and feedback models, so a change holds for every window; the switch saves at once,
// the endpoint fields 0.5 s after the last key.
#pragma once

#include "settings/gtk/settings_page.hpp"
#include "document/gtk/settings_registry.hpp"
#include "reports/app_reports.hpp"

namespace wren::app {

namespace privacy_names {
inline constexpr char kCrashReporting[] = "rt.settings.crashReporting";
inline constexpr char kTelemetryEndpoint[] = "rt.settings.telemetryEndpoint";
inline constexpr char kSimulateCrash[] = "rt.settings.simulateCrash";
inline constexpr char kFeedbackEndpoint[] = "rt.settings.feedbackEndpoint";
}  // namespace privacy_names

class PrivacyPage : public SettingsPage {
 public:
  PrivacyPage(const SettingsHost& host, AppReports& reports);

 private:
  GtkWidget* telemetryGroup();
  GtkWidget* feedbackGroup();
  void show();
  void crashReportingSwitched(bool enabled);
  void endpointEdited(GtkWidget* field);

  SettingsHost target_;
  AppReports& reports_;
  bool showing_ = false;  // set while the models are put on the widgets
  GtkWidget* crashReporting_ = nullptr;
  GtkWidget* telemetryEndpoint_ = nullptr;
  GtkWidget* simulateCrash_ = nullptr;
  GtkWidget* feedbackEndpoint_ = nullptr;
};

}  // namespace wren::app
