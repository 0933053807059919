/*
 * Stores and finds highlighting results as JSON files whose names are hashes of the text and
 * theme. A save hashes both, writes the file and then trims the folder; a load hashes the same
 * inputs, reads that file if there is one and accepts it only in the current format version. The
 * file holds neither text nor theme, so its name alone ties it to them.
 */
#include "highlight_cache.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "error.hpp"
#include "file_io.hpp"
#include "json/record.hpp"
#include "theme_engine.hpp"

// The quoted names are the keys in the stored files, so changing one changes the format that
// CACHE_FORMAT_VERSION stands for.
WREN_JSON_RECORD(wren::highlight::HlStyle, "HlStyle", field("fg_hex", &T::fg_hex),
                 field("bold", &T::bold), field("italic", &T::italic),
                 field("monospace", &T::monospace));
WREN_JSON_RECORD(wren::highlight::HlSpan, "HlSpan", field("start_utf16", &T::start_utf16),
                 field("len_utf16", &T::len_utf16), field("style_id", &T::style_id));
WREN_JSON_RECORD(wren::highlight::HlLine, "HlLine", field("line", &T::line),
                 field("line_start_utf16", &T::line_start_utf16), field("spans", &T::spans));
WREN_JSON_RECORD(wren::highlight_cache::CacheFile, "CacheFile", field("version", &T::version),
                 field("styles", &T::styles), field("lines", &T::lines));

namespace wren::highlight_cache {

namespace fs = std::filesystem;

std::string cache_file_to_json(const CacheFile& file) { return json::encode(file); }

CacheFile cache_file_from_json(std::string_view bytes) { return json::decode<CacheFile>(bytes); }

std::optional<CachedHighlight> cached_highlight_from_bytes(std::string_view bytes) {
  CacheFile file;
  try {
    file = cache_file_from_json(bytes);
  } catch (const WrenError&) {
    return std::nullopt;
  }
  // The version is checked after the whole file has been decoded, so a file in another format
  // either fails to decode or is turned away by its number; both are misses.
  if (file.version != CACHE_FORMAT_VERSION) return std::nullopt;
  return CachedHighlight{std::move(file.styles), std::move(file.lines)};
}

namespace {

constexpr uint64_t fnv_start = 0xbc5d69e6edecb0c5ULL;
constexpr uint64_t fnv_prime = 0x100000001b3ULL;

void mix(uint64_t& hash, std::string_view bytes) {
  // Bytes are taken as unsigned so that values above 0x7f are not sign-extended into the upper
  // bits; the product wraps modulo 2^64.
  for (unsigned char b : bytes) hash = (hash ^ b) * fnv_prime;
}

std::string cache_path(const std::string& folder, std::string_view text,
                       const theme::ThemeTokens& theme) {
  return (fs::path(folder) / cache_file_name(fingerprint(text, theme))).string();
}

}  // namespace

// The order of the pieces is part of the key: changing it leaves existing files unfound.
uint64_t fingerprint(std::string_view text, const theme::ThemeTokens& theme) {
  uint64_t hash = fnv_start;
  mix(hash, theme.name);
  const char dark = theme.is_dark ? 1 : 0;
  mix(hash, std::string_view(&dark, 1));
  for (auto colour : theme::SHARE_ORDER) mix(hash, theme.*colour);
  mix(hash, theme.monaco_theme);
  mix(hash, text);
  return hash;
}

// Padded to 16 digits: key 255 gives "00000000000000ff.json".
std::string cache_file_name(uint64_t key) { return fmt::format("{:016x}.json", key); }

std::optional<CachedHighlight> load_highlight_cache(const std::string& folder, std::string_view text,
                                                    const theme::ThemeTokens& theme) {
  std::optional<std::string> bytes;
  try {
    bytes = file_io::read_file_if_exists(cache_path(folder, text, theme));
  } catch (const WrenError&) {
    return std::nullopt;
  }
  if (!bytes) return std::nullopt;
  return cached_highlight_from_bytes(*bytes);
}

void store_highlight_cache(const std::string& folder, std::string_view text,
                           const theme::ThemeTokens& theme, const CacheFile& file) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec || !fs::is_directory(folder, ec)) return;
  try {
    // A fresh temporary name per write, so two saves of one key never share a half-written file.
    file_io::write_atomic(cache_path(folder, text, theme), cache_file_to_json(file));
  } catch (const std::exception&) {
    return;
  }
  // Runs only after a successful write, so the new file is counted too.
  evict_old_entries(folder);
}

void evict_old_entries(const std::string& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  std::vector<std::pair<fs::path, fs::file_time_type>> entries;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return;
    const fs::path& path = it->path();
    if (path.extension() != ".json") continue;
    std::error_code time_ec;
    auto modified = fs::last_write_time(path, time_ec);
    // A file that vanished or cannot be examined is left out of the count instead of ending the
    // clean-up.
    if (time_ec) continue;
    entries.emplace_back(path, modified);
  }
  // This return also keeps the unsigned subtraction below from wrapping. With 35 entries and a
  // limit of 32, indexes 0 to 2 are removed, the oldest three after the sort.
  if (entries.size() <= MAX_CACHE_ENTRIES) return;
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.second < b.second; });
  for (size_t i = 0; i < entries.size() - MAX_CACHE_ENTRIES; ++i) {
    std::error_code remove_ec;
    fs::remove(entries[i].first, remove_ec);
  }
}

}  // namespace wren::highlight_cache
