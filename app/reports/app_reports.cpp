/*
 * Builds the telemetry and feedback models and wires them to the rest of the app. A change in
 * either tells the window registry whether a sheet is showing. Applied preferences flow into the
 * models, and their current values flow back into the preferences being saved.
 */
#include "reports/app_reports.hpp"

namespace wren::app {

AppReports::AppReports(AppModel& app, PreferencesModel& preferences, MainQueue& main, WorkerQueue& userInitiated,
                       WorkerQueue& utility, const std::string& appVersion) {
  const std::string version = appVersion.empty() ? "unknown" : appVersion;
  const std::string platform = FeedbackModel::thisPlatform();
  telemetry_ = TelemetryModel::create(TelemetryServices{app.core(), main, utility, version, platform});
  feedback_ = FeedbackModel::create(FeedbackServices{app.core(), main, userInitiated, version, platform});
  const auto route = [this, windows = app.windows()] {
    // Both models are asked each time, so closing one sheet does not clear the flag while the
    // other still shows.
    windows->setAppSheetShowing(telemetry_->showingErrorReportDialog() || feedback_->showingFeedbackSheet());
  };
  connections_.push_back(telemetry_->changed.connect(route));
  connections_.push_back(feedback_->changed.connect(route));
  connections_.push_back(preferences.applied.connect([this](const wrenfold_core::UserPreferences& prefs) {
    feedback_->setFeedbackEndpoint(prefs.feedbackEndpoint);
    telemetry_->applyPreferences(prefs);
  }));
  connections_.push_back(preferences.saving.connect([this](wrenfold_core::UserPreferences& prefs) {
    prefs.telemetryPromptEnabled = telemetry_->telemetryPromptEnabled();
    prefs.telemetryEndpoint = telemetry_->telemetryEndpoint();
    prefs.feedbackEndpoint = feedback_->feedbackEndpoint();
  }));
}

AppReports::~AppReports() {
  // The slots capture this object, so they must not outlive it.
  for (auto& connection : connections_) connection.disconnect();
}

}  // namespace wren::app
