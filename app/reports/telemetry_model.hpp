// The process's error reports: whether a reportable failure offers to send one, the endpoint
// they go to, the report waiting for the user's decision with the description they type, and
// sending it off the main thread. One send at a time; when it ends only the report that was sent
// is cleared, so one made meanwhile stays pending and stored. Used on the main thread.
#pragma once

#include <sigc++/sigc++.h>

#include <memory>
#include <optional>
#include <string>

#include "support/main_queue.hpp"
#include "support/worker_queue.hpp"
#include "wrenfold_core/wrenfold_core.hpp"

namespace wren::app {

struct TelemetryServices {
  std::shared_ptr<wrenfold_core::WrenCoreProtocol> core;
  MainQueue& main;
  WorkerQueue& utility;
  std::string appVersion;  // "unknown" when the build does not say
  std::string osInfo;      // "Linux " and the system's own description
};

class TelemetryModel : public std::enable_shared_from_this<TelemetryModel> {
 public:
  // Every report the front end makes names this component.
  static constexpr const char* kComponent = "wrenfold-desktop";

  static std::shared_ptr<TelemetryModel> create(TelemetryServices services);

  // The stored preferences, and a report an earlier run left: offered again when prompting is on.
  void applyPreferences(const wrenfold_core::UserPreferences& preferences);
  // With prompting on, has the core make and store a report and offers it; otherwise nothing.
  void reportError(const std::string& errorType, const std::string& errorMessage,
                   const std::optional<std::string>& stackTrace, const std::string& component = kComponent);
  // "Send Report": sends the pending report with the description, unless a send is running.
  void submitPendingReport();
  // "Don't Send": the stored report is deleted and the dialog closes.
  void discardPendingReport();

  void setTelemetryPromptEnabled(bool enabled);
  void setTelemetryEndpoint(const std::string& endpoint);
  void setErrorReportDescription(const std::string& description);
  void setShowingErrorReportDialog(bool showing);

  bool telemetryPromptEnabled() const { return promptEnabled_; }
  const std::string& telemetryEndpoint() const { return endpoint_; }
  const std::optional<wrenfold_core::ErrorReport>& pendingErrorReport() const { return pending_; }
  bool showingErrorReportDialog() const { return showingDialog_; }
  const std::string& errorReportDescription() const { return description_; }
  bool isSending() const { return sending_.has_value(); }

  sigc::signal<void()> changed;

 private:
  explicit TelemetryModel(TelemetryServices services) : services_(std::move(services)) {}
  void sent(const wrenfold_core::ReportSubmitResult& result);

  TelemetryServices services_;
  bool promptEnabled_ = false;
  std::string endpoint_;
  std::optional<wrenfold_core::ErrorReport> pending_;
  bool showingDialog_ = false;
  std::string description_;
  // The report as it was pending when its send started.
  std::optional<wrenfold_core::ErrorReport> sending_;
};

}  // namespace wren::app
