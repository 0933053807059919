/*
 * Makes the ids and time stamps of error reports, converts reports to and from JSON through one
 * record declaration, and posts them. Both clock readings pass through since_epoch, whose result
 * is never negative. send_report encodes the report, hands it to service_post and turns the answer
 * into a result.
 */
#include "error_report.hpp"

#include <fmt/format.h>

#include "json/record.hpp"
#include "service_post.hpp"

// Each key is spelled once here for both encode and decode, so a change alters the posted body and
// the readable form together.
WREN_JSON_RECORD(wren::error_report::ErrorReport, "ErrorReport", field("report_id", &T::report_id),
                 field("timestamp_unix", &T::timestamp_unix), field("error_type", &T::error_type),
                 field("error_message", &T::error_message), field("stack_trace", &T::stack_trace),
                 field("app_version", &T::app_version), field("os_info", &T::os_info),
                 field("user_description", &T::user_description),
                 field("component", &T::component));

namespace wren::error_report {
namespace {

// The time since the epoch, or zero for a clock set before it.
std::chrono::nanoseconds since_epoch(const WallClock& clock) {
  auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(clock().time_since_epoch());
  // The callers cast to uint64_t, where a negative count would wrap to a huge number.
  return elapsed.count() < 0 ? std::chrono::nanoseconds::zero() : elapsed;
}

}  // namespace

std::string ErrorReporter::generate_report_id(const WallClock& clock) {
  auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch(clock)).count();
  // A clock at 1000 ms after the epoch gives "wren-3e8".
  return fmt::format("wren-{:x}", static_cast<uint64_t>(millis));
}

uint64_t ErrorReporter::now_unix(const WallClock& clock) {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(since_epoch(clock)).count());
}

ReportSubmitResult send_report(const std::string& endpoint, const ErrorReport& report,
                               std::chrono::milliseconds timeout) {
  if (endpoint.empty()) return {false, "No telemetry endpoint configured."};
  auto answer = service_post::post_json(endpoint, "Wrenfold-ErrorReporter/1.0", write_error_report_json(report), timeout);
  // A message from the post itself takes precedence; the status is looked at only without one.
  if (answer.error_message) return {false, std::move(answer.error_message)};
  if (!service_post::is_success(answer.status)) {
    return {false, fmt::format("Server returned HTTP {}", answer.status)};
  }
  return {true, std::nullopt};
}

std::string write_error_report_json(const ErrorReport& report) { return json::encode(report); }

ErrorReport read_error_report_json(std::string_view text) { return json::decode<ErrorReport>(text); }

}  // namespace wren::error_report
