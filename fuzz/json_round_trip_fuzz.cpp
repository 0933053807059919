// The JSON reader and writers: any text the reader takes, generic or as one of the records read
// from disk, each writer writes back to a text that reads as the same value.
#include <cstdint>

#include "chat_history.hpp"
#include "error.hpp"
#include "file_log_path_index.hpp"
#include "fuzz_check.hpp"
#include "highlight_cache.hpp"
#include "json/value.hpp"
#include "preferences.hpp"
#include "recent_files.hpp"
#include "recent_workspaces.hpp"

namespace {

using namespace wren;
using wren::fuzz::check_round_trip;

void generic_value(std::string_view text) {
  using json::Style;
  auto parse = [](std::string_view t) { return json::Value::parse(t); };
  for (const Style style : {Style::Compact, Style::Pretty}) {
    check_round_trip<WrenError>(text, parse, [&](const json::Value& v) { return v.dump(style); },
                                "JSON value round trip");
    // Sorted members read back as another order, so only the sorted text is compared.
    auto sorted = [&](std::string_view t) { return json::Value::parse(t).dump(Style::Compact, true); };
    check_round_trip<WrenError>(text, sorted, [&](const std::string& s) {
      return json::Value::parse(s).dump(style, true);
    }, "JSON sorted value round trip");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = wren::fuzz::as_text(data, size);
  generic_value(text);
  // The writer never stores an API key (keys live in the keyring), so a key read from a file
  // is the one field that does not come back.
  const auto preferences_without_key = [](std::string_view t) {
    preferences::UserPreferences read = preferences::preferences_from_json(t);
    read.ai_config.api_key.reset();
    return read;
  };
  check_round_trip<WrenError>(text, preferences_without_key, preferences::preferences_to_json,
                              "preferences round trip");
  check_round_trip<WrenError>(text, chat_history::chat_session_from_json, chat_history::chat_session_to_json, "chat session round trip");
  check_round_trip<WrenError>(text, file_log_path_index::path_index_from_json,
                              file_log_path_index::path_index_to_json, "path index round trip");
  check_round_trip<WrenError>(text, highlight_cache::cache_file_from_json, highlight_cache::cache_file_to_json,
                              "highlight cache round trip");
  check_round_trip<WrenError>(text, recent_files::recent_files_from_json, recent_files::recent_files_to_json, "recent files round trip");
  check_round_trip<WrenError>(text, recent_workspaces::recent_workspaces_from_json,
                              recent_workspaces::recent_workspaces_to_json,
                              "recent workspaces round trip");
  return 0;
}
