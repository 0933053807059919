#include "error_report.hpp"

#include "json/record.hpp"

WREN_JSON_RECORD(wren::error_report::ErrorReport, "ErrorReport", field("report_id", &T::report_id),
                 field("timestamp_unix", &T::timestamp_unix), field("error_type", &T::error_type),
                 field("error_message", &T::error_message), field("stack_trace", &T::stack_trace),
                 field("app_version", &T::app_version), field("os_info", &T::os_info),
                 field("user_description", &T::user_description),
                 field("component", &T::component));

namespace wren::error_report {

std::string write_error_report_json(const ErrorReport& report) { return json::encode(report); }

ErrorReport read_error_report_json(std::string_view text) { return json::decode<ErrorReport>(text); }

}  // namespace wren::error_report
