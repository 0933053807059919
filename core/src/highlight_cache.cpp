#include "highlight_cache.hpp"

#include "error.hpp"
#include "json/record.hpp"

WREN_JSON_RECORD(wren::highlight_cache::HlStyle, "HlStyle", field("fg_hex", &T::fg_hex),
                 field("bold", &T::bold), field("italic", &T::italic),
                 field("monospace", &T::monospace));
WREN_JSON_RECORD(wren::highlight_cache::HlSpan, "HlSpan", field("start_utf16", &T::start_utf16),
                 field("len_utf16", &T::len_utf16), field("style_id", &T::style_id));
WREN_JSON_RECORD(wren::highlight_cache::HlLine, "HlLine", field("line", &T::line),
                 field("line_start_utf16", &T::line_start_utf16), field("spans", &T::spans));
WREN_JSON_RECORD(wren::highlight_cache::CacheFile, "CacheFile", field("version", &T::version),
                 field("styles", &T::styles), field("lines", &T::lines));

namespace wren::highlight_cache {

std::string cache_file_to_json(const CacheFile& file) { return json::encode(file); }

CacheFile cache_file_from_json(std::string_view bytes) { return json::decode<CacheFile>(bytes); }

std::optional<CachedHighlight> cached_highlight_from_bytes(std::string_view bytes) {
  CacheFile file;
  try {
    file = cache_file_from_json(bytes);
  } catch (const WrenError&) {
    return std::nullopt;
  }
  if (file.version != cache_file_version) return std::nullopt;
  return CachedHighlight{std::move(file.styles), std::move(file.lines)};
}

}  // namespace wren::highlight_cache
