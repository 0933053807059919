// The highlight cache file: one saved highlighting of a whole text, as compact JSON.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wren::highlight_cache {

inline constexpr std::string_view cache_folder_name = "highlight_cache";
inline constexpr uint32_t cache_file_version = 2;

struct HlStyle {
  std::string fg_hex;  // "#rrggbbaa"
  bool bold = false;
  bool italic = false;
  bool monospace = false;

  friend bool operator==(const HlStyle&, const HlStyle&) = default;
};

struct HlSpan {
  uint32_t start_utf16 = 0;
  uint32_t len_utf16 = 0;
  uint16_t style_id = 0;  // index into the style table

  friend bool operator==(const HlSpan&, const HlSpan&) = default;
};

struct HlLine {
  uint32_t line = 0;
  uint64_t line_start_utf16 = 0;
  std::vector<HlSpan> spans;

  friend bool operator==(const HlLine&, const HlLine&) = default;
};

struct CacheFile {
  uint32_t version = cache_file_version;
  std::vector<HlStyle> styles;
  std::vector<HlLine> lines;

  friend bool operator==(const CacheFile&, const CacheFile&) = default;
};

struct CachedHighlight {
  std::vector<HlStyle> styles;
  std::vector<HlLine> lines;

  friend bool operator==(const CachedHighlight&, const CachedHighlight&) = default;
};

std::string cache_file_to_json(const CacheFile& file);
// Throws WrenError (JsonError) with the reader's message; checks no version.
CacheFile cache_file_from_json(std::string_view bytes);
// A hit only for bytes that read as a cache file of the current version; anything else is a
// miss, never an error.
std::optional<CachedHighlight> cached_highlight_from_bytes(std::string_view bytes);

}  // namespace wren::highlight_cache
