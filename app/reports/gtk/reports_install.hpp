// A window's part in the app-wide reports: the "Send Feedback..." action, and the error-report
// dialog and feedback form, shown only while this window hosts the app-wide sheets, so a sheet
// opens in exactly one window and moves with the host when that window closes.
#pragma once

#include <string>

#include "document/gtk/window_context.hpp"
#include "reports/app_reports.hpp"
#include "shell/gtk/wrenfold_application.hpp"
#include "reports/gtk/error_report_sheet.hpp"
#include "reports/gtk/feedback_sheet.hpp"

namespace wren::app {

// The install is the window's part; the settings get the Privacy tab.
void installReports(WindowContext& window);
// The app's report models (AppReports), the app's part; after the settings' install.
void installAppReports(AppContext& context);

class ReportsInstall {
 public:
  // Needs the app's report models (installAppReports); without them the window has none.
  // The document's failures to open or save a file are offered as error reports.
  ReportsInstall(WindowContext& window, AppModel& app, EditorViewModel& document, std::string windowId);
  ~ReportsInstall();
  ReportsInstall(const ReportsInstall&) = delete;
  ReportsInstall& operator=(const ReportsInstall&) = delete;

  ErrorReportSheet* errorReport() { return errorReport_.get(); }
  FeedbackSheet* feedback() { return feedback_.get(); }
  // The sheets go with the window, before it leaves the registry: a sheet that moves to another
  // window is not taken as dismissed here.
  void close();

 private:
  void follow();

  AppModel& app_;
  std::string windowId_;
  std::unique_ptr<ErrorReportSheet> errorReport_;
  std::unique_ptr<FeedbackSheet> feedback_;
  std::vector<sigc::connection> connections_;
};

}  // namespace wren::app
