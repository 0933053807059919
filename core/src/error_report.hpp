// Error reports: the record sent to the telemetry endpoint and kept as "pending_error.json".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// Compact JSON, every key present (absent optionals as null).
std::string write_error_report_json(const ErrorReport& report);
// Throws WrenError (JsonError) with the reader's message.
ErrorReport read_error_report_json(std::string_view text);

}  // namespace wren::error_report
