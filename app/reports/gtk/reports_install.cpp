/*
 * Connects one window to the app's report models. installReports() creates the window's part, adds
 * the settings page and arranges for close() to run when the window closes. From then on a change
 * in either model or in the set of windows leads to follow(), which asks whether this window is
 * the sheet host and passes the answer to both sheets. The app's models have to be installed
 * before any window, since the constructor looks them up only once.
 */
#include "reports/gtk/reports_install.hpp"

#include <algorithm>
#include <string_view>

#include "reports/gtk/privacy_page.hpp"

namespace wren::app {

namespace {

// The alerts of failures worth a report: a file that could not be opened or saved, or whose
// access was lost.
bool isReportableAlert(const std::string& title) {
  // Alerts are recognised by their exact title, so a title reworded elsewhere has to be changed
  // here too, or its failures are no longer reported.
  constexpr std::string_view reportable[] = {"Could Not Open File", "File Access Lost", "Workspace Access Lost",
                                             "Save Failed"};
  return std::find(std::begin(reportable), std::end(reportable), title) != std::end(reportable);
}

}  // namespace

ReportsInstall::ReportsInstall(WindowContext& window, AppModel& app, EditorViewModel& document, std::string windowId)
    : app_(app), windowId_(std::move(windowId)) {
  // Without the models nothing is connected, so follow() is never called and the sheet pointers
  // stay null.
  const AppReports* reports = app.parts().find<AppReports>();
  if (!reports) return;
  errorReport_ = std::make_unique<ErrorReportSheet>(window.window, reports->telemetry());
  feedback_ = std::make_unique<FeedbackSheet>(window.window, reports->feedback());
  // Weak, so that the window's action does not keep the model alive; once the model is gone the
  // action does nothing.
  std::weak_ptr<FeedbackModel> weak = reports->feedback();
  window.actions.on("win.send-feedback", [weak] {
    if (auto model = weak.lock()) model->openFeedbackSheet();
  });
  std::weak_ptr<TelemetryModel> telemetry = reports->telemetry();
  connections_.push_back(document.alert.connect([telemetry](const std::string& title, const std::string& message) {
    auto model = telemetry.lock();
    if (model && isReportableAlert(title)) model->reportError("IoError", message, std::nullopt);
  }));
  connections_.push_back(reports->telemetry()->changed.connect([this] { follow(); }));
  connections_.push_back(reports->feedback()->changed.connect([this] { follow(); }));
  connections_.push_back(app.windows()->didChange.connect([this] { follow(); }));
  follow();
}

void installReports(WindowContext& window) {
  auto installed = std::make_shared<ReportsInstall>(window, window.app, *window.document, window.windowId);
  // The window's parts hold the install; the handler keeps only a weak pointer and does nothing if
  // the install is already gone.
  window.closing.connect([weak = std::weak_ptr<ReportsInstall>(installed)] {
    if (auto reports = weak.lock()) reports->close();
  });
  if (AppReports* reports = window.app.parts().find<AppReports>()) {
    window.settings.addPage(
        [reports](const SettingsHost& host) { return std::make_unique<PrivacyPage>(host, *reports); });
  }
  window.parts.add(std::move(installed));
}

ReportsInstall::~ReportsInstall() { close(); }

// Disconnects before dropping the sheets, because a late signal would make follow() use null
// pointers. Runs on closing and again from the destructor, where the second call finds nothing
// left to do.
void ReportsInstall::close() {
  for (auto& connection : connections_) connection.disconnect();
  connections_.clear();
  errorReport_.reset();
  feedback_.reset();
}

void ReportsInstall::follow() {
  const bool host = app_.windows()->isSheetHost(windowId_);
  errorReport_->follow(host);
  feedback_->follow(host);
}

void installAppReports(AppContext& context) {
  context.app.parts().add(std::make_shared<AppReports>(context.app, PreferencesModel::of(context.app), context.main,
                                                       context.userInitiated, context.utility, context.appVersion));
}

}  // namespace wren::app
