// The facade's feedback and error reports: validation, the pending report kept across restarts
// in "pending_error.json", and sending both to the endpoints of the preferences.
#include <filesystem>

#include "file_io.hpp"
#include "lib.hpp"
#include "log.hpp"
#include "path_util.hpp"

namespace wren {
namespace {

// Storing, reading and clearing the pending report all take their path from here, so they must
// keep using it to meet at the same file.
std::string pending_report_path(const AppState& app) {
  return path_util::lossy_utf8(
      (std::filesystem::path(app.data_dir) / error_report::pending_error_file_name).native());
}

// The feedback service is optional in AppState; without it both submit methods end in this
// exception. The reference stays owned by the services.
services::FeedbackService& sender(AppState& app) {
  if (!app.services.feedback) throw UnexpectedFailure("feedback and reports: not available");
  return *app.services.feedback;
}

// A refusal is returned as an ordinary result, false plus the reason, so callers see it without
// catching anything.
error_report::ReportSubmitResult not_sent(std::string reason) { return {false, std::move(reason)}; }

}  // namespace

feedback::FeedbackValidation WrenCore::validate_feedback(const feedback::FeedbackDraft& draft) const {
  return feedback::validate_feedback(draft);
}

feedback::FeedbackSubmitResult WrenCore::submit_feedback(const feedback::FeedbackDraft& draft) const {
  // Whatever the telemetry setting: the user asked for this one.
  auto endpoint = preferences::load_preferences(app_->preferences.path).feedback_endpoint;
  return sender(*app_).submit_feedback(endpoint, draft);
}

// Builds the report with a fresh id and the current time, then stores it before returning it.
// There is one pending file, so a newer report takes the place of an older one.
error_report::ErrorReport WrenCore::create_error_report(
    const std::string& error_type, const std::string& error_message, const std::optional<std::string>& stack_trace,
    const std::string& app_version, const std::string& os_info, const std::optional<std::string>& user_description,
    const std::string& component) const {
  error_report::ErrorReport report{
      .report_id = error_report::ErrorReporter::generate_report_id(),
      .timestamp_unix = error_report::ErrorReporter::now_unix(),
      .error_type = error_type,
      .error_message = error_message,
      .stack_trace = stack_trace,
      .app_version = app_version,
      .os_info = os_info,
      .user_description = user_description,
      .component = component,
  };
  try {
    file_io::write_atomic(pending_report_path(*app_), error_report::write_error_report_json(report));
  } catch (const WrenError& error) {
    // The report is still handed back, to be sent now.
    log::logger()->warn("Failed to store the pending error report: {}", error.display());
  }
  return report;
}

// A WrenError while reading or parsing counts as no pending report, so a damaged file cannot stop
// the caller. The file is not deleted here; it stays until it is cleared or replaced.
std::optional<error_report::ErrorReport> WrenCore::get_pending_error_report() const {
  try {
    auto text = file_io::read_file_if_exists(pending_report_path(*app_));
    if (!text) return std::nullopt;
    return error_report::read_error_report_json(*text);
  } catch (const WrenError&) {
    return std::nullopt;
  }
}

// The error_code overload keeps this from throwing; a file that is already absent is no error, and
// a failed removal passes silently.
void WrenCore::clear_pending_error_report() const {
  std::error_code ignored;
  std::filesystem::remove(pending_report_path(*app_), ignored);
}

// Both preferences are checked before the service is asked for, so with telemetry off the answer
// is a refusal even when no service exists. Sending does not remove the stored report here; that
// takes clear_pending_error_report.
error_report::ReportSubmitResult WrenCore::submit_error_report(const error_report::ErrorReport& report) const {
  auto prefs = preferences::load_preferences(app_->preferences.path);
  if (!prefs.telemetry_prompt_enabled) return not_sent("Telemetry is not enabled in preferences.");
  if (prefs.telemetry_endpoint.empty()) return not_sent("No telemetry endpoint configured.");
  return sender(*app_).submit_error_report(prefs.telemetry_endpoint, report);
}

}  // namespace wren
