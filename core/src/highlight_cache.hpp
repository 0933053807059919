// The highlight cache: one converged highlighting of a whole text under one theme, kept as a
// small compact-JSON file named by a fingerprint of both. A miss or any trouble with the cache
// falls back to ordinary highlighting; nothing here reports an error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "highlight/records.hpp"
#include "theme.hpp"

namespace wren::highlight_cache {

using highlight::HlLine;
using highlight::HlSpan;
using highlight::HlStyle;

inline constexpr std::string_view cache_folder_name = "highlight_cache";
inline constexpr uint32_t CACHE_FORMAT_VERSION = 2;
inline constexpr size_t MAX_CACHE_ENTRIES = 32;

struct CacheFile {
  uint32_t version = CACHE_FORMAT_VERSION;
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

// FNV-1a over the theme's name, dark flag, seventeen colours exactly as written and editor
// theme, then the text; nothing between the pieces.
uint64_t fingerprint(std::string_view text, const theme::ThemeTokens& theme);
// "{:016x}.json"
std::string cache_file_name(uint64_t key);

std::optional<CachedHighlight> load_highlight_cache(const std::string& folder, std::string_view text,
                                                    const theme::ThemeTokens& theme);
// The file side of a session's save: creates the folder, replaces the key's file atomically and
// evicts old entries. Swallows every failure.
void store_highlight_cache(const std::string& folder, std::string_view text,
                           const theme::ThemeTokens& theme, const CacheFile& file);
// Keeps the MAX_CACHE_ENTRIES most recently modified ".json" files of the folder.
void evict_old_entries(const std::string& folder);

}  // namespace wren::highlight_cache
