/*
 * Picks what a version is compared with from a history listed newest first, so the front is the
 * latest commit and the following element is the earlier version.
 */
#include "timeline.hpp"

namespace wren::timeline {

std::optional<std::string> timeline_parent_hash(std::vector<git_service::CommitInfo> history, uint32_t index) {
  // In 64 bits, so the largest index cannot wrap to 0.
  uint64_t next = static_cast<uint64_t>(index) + 1;
  // With three entries, index 1 gives the hash at 2, and index 2 gives none.
  if (next >= history.size()) return std::nullopt;
  return std::move(history[next].hash);
}

UnsavedBaseSource timeline_unsaved_base(std::vector<git_service::CommitInfo> history,
                                        std::optional<std::string> file_path) {
  if (!history.empty()) return UnsavedBaseSource::commit(std::move(history.front().hash));
  if (file_path) return UnsavedBaseSource::disk_file(std::move(*file_path));
  return UnsavedBaseSource::empty();
}

}  // namespace wren::timeline
