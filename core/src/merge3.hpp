// Line-based three-way merge: the base (what the core last read or wrote), yours (the open
// document) and the text another program left on disk. Conflict markers are never written.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace wren::merge3 {

// Wire order: Yours, OnDisk, Same, Conflict.
enum class MergeHunkKind : uint8_t {
  Yours,     // only you changed this part
  OnDisk,    // only the outside writer changed it
  Same,      // both made the identical change
  Conflict,  // both changed overlapping or touching lines, differently
};

// One changed stretch; 0-based line numbers and line counts in all three texts. A side that left
// the stretch alone has the same lines there as the base.
struct MergeHunk {
  MergeHunkKind kind = MergeHunkKind::Yours;
  uint32_t base_start = 0;
  uint32_t base_len = 0;
  uint32_t yours_start = 0;
  uint32_t yours_len = 0;
  uint32_t disk_start = 0;
  uint32_t disk_len = 0;
  uint32_t result_start = 0;  // where it sits in the initial result; a conflict holds yours
  uint32_t result_len = 0;

  bool operator==(const MergeHunk&) const = default;
};

// Everything the merge window shows.
struct MergeSession {
  std::string base;
  std::string yours;
  std::string on_disk;
  std::string disk_sha256;  // lower-case hex of the disk bytes; handed back when finishing
  std::vector<MergeHunk> hunks;
  std::string initial_result;  // yours in every conflict
  uint32_t conflict_count = 0;

  bool operator==(const MergeSession&) const = default;
};

// What the automatic merge did. Wire order: NothingToMerge, Merged, Conflicts.
struct NothingToMerge {
  bool operator==(const NothingToMerge&) const = default;
};
struct Merged {
  std::string content;  // the open document now holds it
  bool operator==(const Merged&) const = default;
};
struct Conflicts {
  uint32_t count = 0;  // nothing was changed
  bool operator==(const Conflicts&) const = default;
};
using MergeOutcome = std::variant<NothingToMerge, Merged, Conflicts>;

// A stretch where another text differs from the base.
struct Change {
  size_t base_start = 0;
  size_t base_len = 0;
  size_t other_start = 0;
  size_t other_len = 0;

  bool operator==(const Change&) const = default;
};

struct MergeResult {
  std::vector<MergeHunk> hunks;  // in base order
  std::string merged;
  uint32_t conflict_count = 0;
};

// How long one line diff may search for the shortest edit script before it settles for a
// coarser alignment.
inline constexpr std::chrono::steady_clock::duration DIFF_DEADLINE = std::chrono::seconds(2);

// Cut after every line feed; each line keeps its line feed (and any carriage return before it);
// a last line without one is a line too; an empty text has no lines.
std::vector<std::string_view> split_lines(std::string_view text);

// The stretches where `other` differs from `base`, in base order, touching stretches joined.
// Always consistent with both texts: a diff that fails its check is replaced by one change over
// everything (or none when the texts are equal).
std::vector<Change> line_changes(std::span<const std::string_view> base,
                                 std::span<const std::string_view> other,
                                 std::chrono::steady_clock::duration deadline = DIFF_DEADLINE);

// Never fails: each of its two diffs settles for a coarser result past the deadline.
MergeResult merge_texts(std::string_view base, std::string_view yours, std::string_view disk,
                        std::chrono::steady_clock::duration deadline = DIFF_DEADLINE);

namespace detail {
// The diff itself, before its check: changes in base order, touching ones joined.
std::vector<Change> myers_changes(std::span<const std::string_view> base,
                                  std::span<const std::string_view> other,
                                  std::chrono::steady_clock::duration deadline);
// Whether the lines outside the changes pair up one by one and are equal, with the changes in
// order and inside both texts.
bool changes_are_consistent(std::span<const std::string_view> base,
                            std::span<const std::string_view> other,
                            std::span<const Change> changes);
}  // namespace detail

}  // namespace wren::merge3
