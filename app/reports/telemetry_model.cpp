/*
 * Holds the pending error report and moves it from creation to being sent or discarded. The core
 * makes and stores the report, a worker submits a copy, and sent() takes the result back on the
 * main thread. Each change of state ends in the changed signal, which the views follow.
 */
#include "reports/telemetry_model.hpp"

#include "support/logger.hpp"
#include "support/off_main.hpp"

namespace wren::app {
namespace core = wrenfold_core;

// The constructor is private, so std::make_shared cannot reach it. A shared owner is required, as
// submitPendingReport() calls shared_from_this().
std::shared_ptr<TelemetryModel> TelemetryModel::create(TelemetryServices services) {
  return std::shared_ptr<TelemetryModel>(new TelemetryModel(std::move(services)));
}

void TelemetryModel::applyPreferences(const core::UserPreferences& preferences) {
  promptEnabled_ = preferences.telemetryPromptEnabled;
  endpoint_ = preferences.telemetryEndpoint;
  pending_ = services_.core->getPendingErrorReport();
  if (pending_ && promptEnabled_) showingDialog_ = true;
  changed.emit();
}

void TelemetryModel::reportError(const std::string& errorType, const std::string& errorMessage,
                                 const std::optional<std::string>& stackTrace, const std::string& component) {
  if (!promptEnabled_) return;
  pending_ = services_.core->createErrorReport(errorType, errorMessage, stackTrace, services_.appVersion,
                                               services_.osInfo, std::nullopt, component);
  // The text typed for an earlier report must not go out with this one.
  description_.clear();
  showingDialog_ = true;
  changed.emit();
}

void TelemetryModel::submitPendingReport() {
  if (!pending_ || sending_) return;
  // Remembers the report without the description, since sent() compares it with pending_; the
  // description goes only into the copy that is sent.
  sending_ = pending_;
  core::ErrorReport copy = *pending_;
  copy.userDescription = description_.empty() ? std::nullopt : std::optional<std::string>(description_);
  changed.emit();
  runEveryOffMain(
      services_.utility, services_.main, shared_from_this(),
      [core = services_.core, copy = std::move(copy)] { return core->submitErrorReport(copy); },
      [](TelemetryModel& self, const core::ReportSubmitResult& result) { self.sent(result); }, IfOwnerGone::skipWork);
}

void TelemetryModel::sent(const core::ReportSubmitResult& result) {
  if (!result.success) Log::editor.error("Error report submit failed: " + result.errorMessage.value_or("unknown"));
  // If A is being sent and B is reported meanwhile, pending_ is B and sending_ is A, so B is kept.
  // After a discard pending_ is empty and there is nothing to clear. The comparison has to come
  // before sending_ is reset.
  const bool stillPending = pending_ && sending_ && *pending_ == *sending_;
  sending_.reset();
  // A report made while this one was on its way replaced it in the store: it stays, and is shown.
  if (stillPending) {
    services_.core->clearPendingErrorReport();
    pending_.reset();
    showingDialog_ = false;
  }
  changed.emit();
}

void TelemetryModel::discardPendingReport() {
  services_.core->clearPendingErrorReport();
  pending_.reset();
  showingDialog_ = false;
  changed.emit();
}

void TelemetryModel::setTelemetryPromptEnabled(bool enabled) {
  if (promptEnabled_ == enabled) return;
  promptEnabled_ = enabled;
  changed.emit();
}

void TelemetryModel::setTelemetryEndpoint(const std::string& endpoint) {
  if (endpoint_ == endpoint) return;
  endpoint_ = endpoint;
  changed.emit();
}

// An unchanged value emits nothing, so a view that writes back what it was just shown does not
// start another round.
void TelemetryModel::setErrorReportDescription(const std::string& description) {
  if (description_ == description) return;
  description_ = description;
  changed.emit();
}

void TelemetryModel::setShowingErrorReportDialog(bool showing) {
  if (showingDialog_ == showing) return;
  showingDialog_ = showing;
  changed.emit();
}

}  // namespace wren::app
