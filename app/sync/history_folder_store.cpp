/*
 * Reads, writes and removes the per-device history file pairs in a workspace's .wren/history
 * folder. The refs file is what makes a device visible: deviceIDs and fingerprint look at refs
 * files alone, and the pack is reached through the device's id. Both write and removeDevice
 * therefore handle the pack first. Paths for a given id go through fileOf, which rejects unsafe
 * ids. Nothing is cached, so each call sees the folder as it is at that moment.
 */
#include "sync/history_folder_store.hpp"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <system_error>

#include "support/atomic_file.hpp"
#include "sync/synced_folder_names.hpp"

namespace wren::app {
namespace fs = std::filesystem;

namespace {

// The folder's regular files with the given extension, as (id, path); hidden and unsafe names dropped.
std::vector<std::pair<std::string, fs::path>> filesWithExtension(const fs::path& folder, const char* extension) {
  std::vector<std::pair<std::string, fs::path>> found;
  std::error_code error;
  // A folder that can't be opened yields an empty list, and an error partway ends the loop with
  // the files found so far; neither throws.
  for (fs::directory_iterator at(folder, error), end; !error && at != end; at.increment(error)) {
    const fs::path& path = at->path();
    if (path.extension() != extension) continue;
    std::string id = path.stem().string();
    if (!isSafeSyncedName(id) || !at->is_regular_file(error)) continue;
    found.emplace_back(std::move(id), path);
  }
  std::sort(found.begin(), found.end());
  return found;
}

int64_t modificationSeconds(const fs::path& path) {
  std::error_code error;
  const auto time = fs::last_write_time(path, error);
  // A file that vanished or can't be read for its time counts as 0, so fingerprint still lists it,
  // as in "b.refs:0".
  if (error) return 0;
  const auto sinceEpoch = std::chrono::file_clock::to_sys(time).time_since_epoch();
  return std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch).count();
}

std::string_view asText(const std::vector<uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

HistoryFolderStore::HistoryFolderStore(fs::path workspaceRoot) : folder_(std::move(workspaceRoot) / ".wren" / "history") {}

std::vector<std::string> HistoryFolderStore::deviceIDs() const {
  std::vector<std::string> ids;
  // The ids can be moved out because the list is a temporary that lives just for this loop.
  for (auto& [id, path] : filesWithExtension(folder_, ".refs")) ids.push_back(std::move(id));
  return ids;
}

std::string HistoryFolderStore::fingerprint(const std::string& ownId) const {
  std::vector<std::string> entries;
  for (const auto& [id, path] : filesWithExtension(folder_, ".refs")) {
    if (id == ownId) continue;
    entries.push_back(path.filename().string() + ":" + std::to_string(modificationSeconds(path)));
  }
  // Sorted again because entries order differently from ids: "a" comes before "a-1", but
  // "a-1.refs" comes before "a.refs", as '-' sorts before '.'.
  std::sort(entries.begin(), entries.end());
  std::string joined;
  for (const auto& entry : entries) joined += (joined.empty() ? "" : "|") + entry;
  return joined;
}

fs::path HistoryFolderStore::fileOf(const std::string& deviceId, const char* extension) const {
  // Checked before the id is joined to the folder, so an id can't lead to a path elsewhere.
  if (!isSafeSyncedName(deviceId)) throw StoreError("\"" + deviceId + "\" is not a device of the sync folder.");
  return folder_ / (deviceId + extension);
}

std::vector<uint8_t> HistoryFolderStore::read(const std::string& deviceId, const char* extension) const {
  const fs::path path = fileOf(deviceId, extension);
  const auto bytes = readWholeFile(path);
  if (!bytes) throw StoreError("Couldn't read " + path.filename().string() + " from the sync folder.");
  return {bytes->begin(), bytes->end()};
}

std::vector<uint8_t> HistoryFolderStore::readPack(const std::string& deviceId) const { return read(deviceId, ".pack"); }
std::vector<uint8_t> HistoryFolderStore::readRefs(const std::string& deviceId) const { return read(deviceId, ".refs"); }

void HistoryFolderStore::write(const wrenfold_core::HistoryExport& history) const {
  // Both paths are worked out first, so an unsafe id throws before any folder or file is created.
  const fs::path pack = fileOf(history.deviceId, ".pack");
  const fs::path refs = fileOf(history.deviceId, ".refs");
  std::error_code error;
  fs::create_directories(folder_, error);
  if (error) throw std::system_error(error, "create " + folder_.string());
  // The refs file goes last: a new device is not listed by others until its pack has been written.
  writeFileAtomically(pack, asText(history.pack));
  writeFileAtomically(refs, asText(history.refs));
}

void HistoryFolderStore::removeDevice(const std::string& deviceId, const std::string& thisDeviceId) const {
  if (deviceId == thisDeviceId) throw StoreError("This device's own history files are not removed.");
  // If removing the pack fails, the refs file stays, so the device is still listed and the removal
  // can be tried again.
  for (const char* extension : {".pack", ".refs"}) {
    const fs::path path = fileOf(deviceId, extension);
    std::error_code error;
    fs::remove(path, error);
    if (error && error != std::errc::no_such_file_or_directory) throw std::system_error(error, "remove " + path.string());
  }
}

}  // namespace wren::app
