/*
 * Loads the bookmark map from JSON once, when a store is built, then answers from memory and
 * rewrites the whole file on each save. Values are Base64 in the file and raw bytes in memory, so
 * the two codec helpers sit at the read and write edges. Starting access copies an entry into a
 * second map that stays in memory and that stopAccessing clears path by path.
 */
#include "shell/bookmark_store.hpp"

#include <glib.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <system_error>

#include "support/atomic_file.hpp"
#include "support/logger.hpp"

namespace wren::app {

namespace fs = std::filesystem;

namespace {

std::string toBase64(const std::string& bytes) {
  gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string out(text);
  g_free(text);
  return out;
}

std::optional<std::string> fromBase64(const std::string& text) {
  // GLib's decoder skips stray characters; a value must round-trip to count as Base64.
  gsize length = 0;
  guchar* data = g_base64_decode(text.c_str(), &length);
  std::string out(reinterpret_cast<const char*>(data), length);
  g_free(data);
  // "L3Rt" followed by a newline decodes to "/tm", which encodes back to "L3Rt" without the
  // newline, so the value is refused.
  if (toBase64(out) != text) return std::nullopt;
  return out;
}

}  // namespace

fs::path BookmarkStore::chooseFolder(const fs::path& defaultFolder) {
  if (const char* dir = std::getenv("WREN_BOOKMARK_DIR")) return dir;
  return defaultFolder;
}

BookmarkStore& BookmarkStore::shared(const fs::path& defaultFolder) {
  // Built on the first call; the folder passed by later calls has no effect.
  static BookmarkStore store(chooseFolder(defaultFolder));
  return store;
}

BookmarkStore::BookmarkStore(fs::path folder) : file_(std::move(folder) / "bookmarks.json") {
  auto text = readWholeFile(file_);
  if (!text) return;
  auto json = nlohmann::json::parse(*text, nullptr, false);
  // With exceptions off, malformed text parses to a discarded value, which is no object, so this
  // check covers it too.
  if (!json.is_object()) return;
  // Entries gather here first, so one value that is not a string or not Base64 leaves the store
  // empty rather than half loaded.
  std::map<std::string, std::string> read;
  for (const auto& [path, value] : json.items()) {
    if (!value.is_string()) return;
    auto bytes = fromBase64(value.get<std::string>());
    if (!bytes) return;
    read[path] = *bytes;
  }
  bookmarks_ = std::move(read);
}

void BookmarkStore::saveBookmark(const std::string& path) {
  if (path.empty() || path.front() != '/') {
    Log::editor.error("bookmarkData failed for " + path);
    return;
  }
  bookmarks_[path] = path;
  nlohmann::json json = nlohmann::json::object();
  for (const auto& [key, bytes] : bookmarks_) json[key] = toBase64(bytes);
  try {
    writeFileAtomically(file_, json.dump());
  } catch (const std::exception&) {
    // The bookmark stays in memory for this run.
  }
}

std::optional<std::string> BookmarkStore::startAccessing(const std::string& path) {
  // A path already active is answered without looking at the disk again.
  if (auto it = active_.find(path); it != active_.end()) return it->second;
  auto it = bookmarks_.find(path);
  if (it == bookmarks_.end()) return std::nullopt;
  std::error_code error;
  // The error_code overload does not throw; a failed lookup counts as a missing path.
  if (!fs::exists(it->second, error)) return std::nullopt;
  active_[path] = it->second;
  return it->second;
}

}  // namespace wren::app
