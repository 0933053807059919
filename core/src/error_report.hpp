// Error reports: the record sent to the telemetry endpoint and kept as "pending_error.json".
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "wall_clock.hpp"

namespace wren::error_report {

inline constexpr std::string_view pending_error_file_name = "pending_error.json";

struct ErrorReport {
  std::string report_id;  // "wren-" and the creation time in milliseconds
  uint64_t timestamp_unix = 0;
  std::string error_type;
  std::string error_message;
  std::optional<std::string> stack_trace;
  std::string app_version;
  std::string os_info;
  std::optional<std::string> user_description;
  std::string component;

  friend bool operator==(const ErrorReport&, const ErrorReport&) = default;
};

// `error_message` is present exactly when `success` is false.
struct ReportSubmitResult {
  bool success = false;
  std::optional<std::string> error_message;
  bool operator==(const ReportSubmitResult&) const = default;
};

// Ids and time stamps of new reports; a clock set before 1970 reads as the epoch.
struct ErrorReporter {
  // "wren-" and the milliseconds since the epoch in lower-case hexadecimal.
  static std::string generate_report_id(const WallClock& clock = system_now);
  // Whole seconds since the epoch.
  static uint64_t now_unix(const WallClock& clock = system_now);
};

// Posts the report's JSON form to the endpoint as given (not trimmed), waiting for the status;
// every outcome is in the result. `timeout` bounds the whole request.
ReportSubmitResult send_report(const std::string& endpoint, const ErrorReport& report,
                               std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Compact JSON, every key present (absent optionals as null).
std::string write_error_report_json(const ErrorReport& report);
// Throws WrenError (JsonError) with the reader's message.
ErrorReport read_error_report_json(std::string_view text);

}  // namespace wren::error_report
