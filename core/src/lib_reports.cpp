// The facade's feedback and error reports: validation, sending through the feedback service, and
// the one pending report kept in the data directory until it is sent or dismissed.
#include <filesystem>
#include <system_error>

#include "file_io.hpp"
#include "lib.hpp"
#include "log.hpp"

namespace wren {
namespace {

namespace fs = std::filesystem;

fs::path pending_report_path(const AppState& app) {
  return fs::path(app.data_dir) / error_report::pending_error_file_name;
}

services::FeedbackService& feedback_service(AppState& app) {
  if (!app.services.feedback) throw UnexpectedFailure("feedback service: not available");
  return *app.services.feedback;
}

}  // namespace

feedback::FeedbackValidation WrenCore::validate_feedback(const feedback::FeedbackDraft& draft) const {
  return feedback::validate_feedback(draft);
}

feedback::FeedbackSubmitResult WrenCore::submit_feedback(const feedback::FeedbackDraft& draft) const {
  return feedback_service(*app_).submit_feedback(get_preferences().feedback_endpoint, draft);
}

error_report::ErrorReport WrenCore::create_error_report(const std::string& error_type,
                                                        const std::string& error_message,
                                                        const std::optional<std::string>& stack_trace,
                                                        const std::string& app_version, const std::string& os_info,
                                                        const std::optional<std::string>& user_description,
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
    file_io::write_atomic(pending_report_path(*app_).string(), error_report::write_error_report_json(report));
  } catch (const WrenError& error) {
    log::logger()->warn("Could not keep the pending error report: {}", error.display());
  }
  return report;
}

std::optional<error_report::ErrorReport> WrenCore::get_pending_error_report() const {
  try {
    auto text = file_io::read_file_if_exists(pending_report_path(*app_).string());
    if (!text) return std::nullopt;
    return error_report::read_error_report_json(*text);
  } catch (const WrenError&) {
    return std::nullopt;
  }
}

void WrenCore::clear_pending_error_report() const {
  std::error_code ignored;
  fs::remove(pending_report_path(*app_), ignored);
}

error_report::ReportSubmitResult WrenCore::submit_error_report(const error_report::ErrorReport& report) const {
  const auto prefs = get_preferences();
  if (!prefs.telemetry_prompt_enabled) return {false, "Telemetry is not enabled in preferences."};
  if (prefs.telemetry_endpoint.empty()) return {false, "No telemetry endpoint configured."};
  return feedback_service(*app_).submit_error_report(prefs.telemetry_endpoint, report);
}

}  // namespace wren
