// The session's three-way merges of an outside change: the automatic one, and the two halves
// of the merge window.
#include <optional>
#include <utility>

#include "error.hpp"
#include "lib.hpp"
#include "session.hpp"

namespace wren::session {
namespace {

// An outside change is merged by one of two routes that start from the same inputs and install the
// result through the same step. The automatic route merges without the document lock, then checks
// under the lock that neither side moved before it installs. The window route spans two calls: the
// first hands out the texts, the hunks and a SHA-256 of the disk bytes, and the second installs
// the result only while the file still has that hash.
constexpr const char* MERGED_MESSAGE = "Changed outside Wrenfold (merged)";
// Two unlocked tries; when the text or the file moved during both, a third merge runs under the
// lock, so the loop cannot go on forever.
constexpr int OPTIMISTIC_ATTEMPTS = 2;

}  // namespace

// Empty means there is nothing to merge: no open file, a restore in progress, no baseline for this
// path, an unreadable file, or a disk version equal to the baseline. The caller holds the document
// lock; the baseline lock is held only while its value is copied.
std::optional<MergeInputs> DocumentSession::outside_change_merge_inputs(
    const DocumentState& state) {
  if (app().restore_in_progress()) return std::nullopt;
  if (!state.file_path) return std::nullopt;
  const std::string& path = *state.file_path;
  std::optional<DiskBaseline> seen = *baseline.lock();
  if (!seen || seen->path != path) return std::nullopt;
  auto read = document::read_text_limited(path);
  if (!read) return std::nullopt;
  if (seen->matches(read->first)) return std::nullopt;
  // Without the baseline's text there is no common ancestor for a three-way merge.
  if (!seen->text) return std::nullopt;
  return MergeInputs{path, std::move(*seen->text), std::move(read->first),
                     std::move(read->second)};
}

void DocumentSession::adopt_merged_text(DocumentState& state, const MergeInputs& inputs,
                                        std::string merged) {
  // The file still holds the outside version: its own timeline entry keeps it.
  commit_recording(inputs.path, MERGED_MESSAGE, MERGED_MESSAGE, inputs.disk_bytes);
  // The next save overwrites the outside version with the merged text.
  record_disk_baseline(inputs.path, inputs.disk_bytes);
  // Compared before the move below empties merged. A result equal to the disk text leaves nothing
  // to save, so the document is then clean.
  state.is_dirty = merged != inputs.disk_text;
  state.content = std::move(merged);
}

merge3::MergeOutcome DocumentSession::merge_disk_change() {
  std::optional<PoisoningLock<DocumentState>::Guard> state(document.lock());
  std::optional<MergeInputs> inputs = outside_change_merge_inputs(**state);
  if (!inputs) return merge3::NothingToMerge{};
  std::string yours = (*state)->content;

  // The diff may take seconds: run it unlocked and keep it only if nothing moved meanwhile.
  std::optional<merge3::MergeResult> result;
  for (int attempts = OPTIMISTIC_ATTEMPTS; attempts > 0 && !result; --attempts) {
    // Releases the document lock, so edits can go on while the merge below works on copies.
    state.reset();
    merge3::MergeResult attempt = merge3::merge_texts(inputs->base, yours, inputs->disk_text);
    if (after_unlocked_merge) after_unlocked_merge();
    state.emplace(document.lock());
    std::optional<MergeInputs> again = outside_change_merge_inputs(**state);
    // The outside change went away meanwhile, for instance through a reload, so the attempt is
    // dropped.
    if (!again) return merge3::NothingToMerge{};
    bool unchanged = again->disk_bytes == inputs->disk_bytes && again->base == inputs->base &&
                     (*state)->content == yours;
    if (unchanged) {
      result = std::move(attempt);
    } else {
      // Takes the newer inputs and text for the next try, or for the locked merge after the loop.
      inputs = std::move(again);
      yours = (*state)->content;
    }
  }
  if (!result) result = merge3::merge_texts(inputs->base, yours, inputs->disk_text);

  // Conflicts leave the document, the baseline and the history as they were.
  if (result->conflict_count > 0) return merge3::Conflicts{result->conflict_count};
  std::string merged = result->merged;
  adopt_merged_text(**state, *inputs, std::move(result->merged));
  return merge3::Merged{std::move(merged)};
}

merge3::MergeSession DocumentSession::begin_outside_change_merge() {
  auto [inputs, yours] = with_document([&](DocumentState& state) {
    std::optional<MergeInputs> found = outside_change_merge_inputs(state);
    if (!found) throw WrenError::nothing_to_merge();
    return std::pair(std::move(*found), state.content);
  });
  merge3::MergeResult result = merge3::merge_texts(inputs.base, yours, inputs.disk_text);
  return merge3::MergeSession{std::move(inputs.base),
                              std::move(yours),
                              std::move(inputs.disk_text),
                              document::sha256_hex(inputs.disk_bytes),
                              std::move(result.hunks),
                              std::move(result.merged),
                              result.conflict_count};
}

DocumentState DocumentSession::finish_outside_change_merge(const std::string& result,
                                                           const std::string& disk_sha256) {
  return with_document([&](DocumentState& state) {
    if (!state.file_path) throw WrenError::nothing_to_merge();
    const std::string path = *state.file_path;
    auto read = document::read_text_limited(path);
    // A newer outside version than the one the window showed is never quietly discarded.
    if (!read || document::sha256_hex(read->first) != disk_sha256)
      throw WrenError::file_changed_on_disk(path);
    // The base stays empty because installing reads only the path and the disk version.
    adopt_merged_text(state, MergeInputs{path, {}, std::move(read->first), std::move(read->second)},
                      result);
    return state;
  });
}

}  // namespace wren::session
