/*
 * Each level's method passes its line to emit, which hands GLib's structured log a set of named
 * fields, the level repeated as a syslog priority number.
 */
#include "support/logger.hpp"

#include <glib.h>

namespace wren::app {

namespace {

void emit(GLogLevelFlags level, const char* category, std::string_view message) {
  // A string_view need not end in a null byte, but the field length of -1 tells GLib to read up to
  // one. The fields only point into this copy, so it has to live until the log call returns.
  const std::string text(message);
  const GLogField fields[] = {
      {"GLIB_DOMAIN", kAppId, -1},
      {"MESSAGE", text.c_str(), -1},
      {"CATEGORY", category, -1},
      {"PRIORITY", level == G_LOG_LEVEL_CRITICAL ? "3"
                   : level == G_LOG_LEVEL_WARNING ? "4"
                   : level == G_LOG_LEVEL_INFO    ? "6"
                                                  : "7",
       -1},
  };
  g_log_structured_array(level, fields, G_N_ELEMENTS(fields));
}

}  // namespace

// G_LOG_LEVEL_ERROR would abort the process; "error" lines are logged as critical.
void Logger::error(std::string_view message) const { emit(G_LOG_LEVEL_CRITICAL, category_, message); }
void Logger::warning(std::string_view message) const { emit(G_LOG_LEVEL_WARNING, category_, message); }
void Logger::info(std::string_view message) const { emit(G_LOG_LEVEL_INFO, category_, message); }
void Logger::debug(std::string_view message) const { emit(G_LOG_LEVEL_DEBUG, category_, message); }

}  // namespace wren::app
