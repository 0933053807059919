/*
 * Merges two edited versions of a base text line by line. merge_texts cuts the three texts into
 * lines, diffs the base against each version, then walks both change lists together in base order
 * and fuses changes that overlap or touch into hunks. Each diff turns lines into integers, runs
 * Myers' search over them and is checked against the real lines before it is used. Lines are views
 * into the input texts, so those texts must outlive them.
 */
#include "merge3.hpp"

#include <algorithm>
#include <functional>
#include <limits>

namespace wren::merge3 {

using Clock = std::chrono::steady_clock;

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // Stepping past the line feed makes start equal the size after a final line feed, so no empty
    // extra line follows.
    end = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

namespace {

// Gives every distinct line a small number, so the diff compares integers.
class LineNumbering {
 public:
  // The capacity stays a power of two because id_of wraps positions with a mask. It is at least
  // twice the expected lines: 10 lines give 32 slots.
  explicit LineNumbering(size_t expected) {
    size_t capacity = 16;
    while (capacity < expected * 2) capacity *= 2;
    slots_.assign(capacity, Slot{});
  }

  // Ids are comparable only within one object, so both sides of a diff must be numbered by the
  // same one.
  std::vector<uint32_t> number(std::span<const std::string_view> lines) {
    std::vector<uint32_t> ids;
    ids.reserve(lines.size());
    for (std::string_view line : lines) ids.push_back(id_of(line));
    return ids;
  }

 private:
  struct Slot {
    // Kept so that most unequal lines are told apart without comparing text, and so that grow need
    // not hash again.
    size_t hash = 0;
    uint32_t id = EMPTY;
  };
  static constexpr uint32_t EMPTY = std::numeric_limits<uint32_t>::max();

  // Probes slot by slot from the hash position until it meets the line or an empty slot. At least
  // half the slots stay empty, so the loop ends.
  uint32_t id_of(std::string_view line) {
    size_t hash = std::hash<std::string_view>{}(line);
    size_t mask = slots_.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
      Slot& slot = slots_[at];
      if (slot.id == EMPTY) {
        slot = Slot{hash, static_cast<uint32_t>(distinct_.size())};
        distinct_.push_back(line);
        // Growing replaces the table and leaves `slot` dangling, so the id returned below comes
        // from distinct_.
        if (distinct_.size() * 2 > slots_.size()) grow();
        return static_cast<uint32_t>(distinct_.size() - 1);
      }
      if (slot.hash == hash && distinct_[slot.id] == line) return slot.id;
    }
  }

  // The stored lines are all different, so moving an entry needs only a free slot, no comparison.
  // Ids do not change.
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.size() * 2, Slot{});
    size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.id == EMPTY) continue;
      size_t at = slot.hash & mask;
      while (slots_[at].id != EMPTY) at = (at + 1) & mask;
      slots_[at] = slot;
    }
  }

  std::vector<Slot> slots_;
  // Indexed by id; the views must stay valid while lines are being numbered.
  std::vector<std::string_view> distinct_;
};

// Myers' O(ND) diff in its linear-space form: find the middle snake of the shortest edit
// script, split there and recurse. Past the deadline every box still open becomes one change,
// which keeps the result valid but coarser.
class Differ {
 public:
  Differ(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, Clock::time_point deadline)
      : a_(a.data()), b_(b.data()), deadline_(deadline) {
    // Room for the diagonals of the largest box, on both sides of a centre. The recursion reuses
    // both buffers: a search is finished before its box is split, and each round reads only
    // entries written earlier in the same search.
    size_t reach = (a.size() + b.size() + 1) / 2 + 2;
    forward_.resize(2 * reach + 1);
    backward_.resize(2 * reach + 1);
  }

  std::vector<Change> run(size_t n, size_t m) {
    compare(0, n, 0, m);
    return std::move(changes_);
  }

 private:
  // Marks a diagonal that cannot be reached. Readers test for x >= 0, so any negative value would
  // count as dead.
  static constexpr ptrdiff_t DEAD = std::numeric_limits<ptrdiff_t>::min() / 4;

  // Relies on compare visiting boxes from left to right: a new change can then touch only the last
  // one, and the list comes out in base order.
  void emit(size_t a0, size_t a_len, size_t b0, size_t b_len) {
    if (a_len == 0 && b_len == 0) return;
    if (!changes_.empty()) {
      Change& last = changes_.back();
      if (last.base_start + last.base_len == a0 && last.other_start + last.other_len == b0) {
        last.base_len += a_len;
        last.other_len += b_len;
        return;
      }
    }
    changes_.push_back(Change{a0, a_len, b0, b_len});
  }

  // Strips equal lines from both ends first. If one side is then empty, the rest is a pure
  // insertion or deletion; otherwise the box is split at a point on an edit path and both halves
  // are handled in order.
  void compare(size_t a0, size_t a1, size_t b0, size_t b1) {
    while (a0 < a1 && b0 < b1 && a_[a0] == b_[b0]) ++a0, ++b0;
    while (a0 < a1 && b0 < b1 && a_[a1 - 1] == b_[b1 - 1]) --a1, --b1;
    if (a0 == a1 || b0 == b1) {
      emit(a0, a1 - a0, b0, b1 - b0);
      return;
    }
    size_t x = 0, y = 0;
    if (!middle_snake(a0, a1, b0, b1, x, y)) {
      emit(a0, a1 - a0, b0, b1 - b0);
      return;
    }
    compare(a0, x, b0, y);
    compare(x, a1, y, b1);
  }

  // One round of the search from one end over diagonals -d..d (k = x - y in that end's own
  // coordinates). `v` holds the previous round's furthest x per diagonal and receives this
  // round's; `at(x, y)` compares the lines x and y counted from that end. Points on a diagonal
  // up to its furthest one are all reachable at that cost, so a move blocked by the box's edge
  // starts from the last point on the diagonal that allows it.
  template <class Same>
  static ptrdiff_t extend(ptrdiff_t* v, ptrdiff_t d, ptrdiff_t k, ptrdiff_t n, ptrdiff_t m,
                          Same same) {
    ptrdiff_t x;
    if (d == 0) {
      x = 0;
    } else {
      ptrdiff_t down = DEAD;
      if (k < d && v[k + 1] >= 0) {
        // A step down keeps x and must land at y = x - k <= m, hence the cap at m + k. With m = 2,
        // k = -1 and v[0] = 3 it starts from x = 1, y = 1 and lands on y = 2.
        ptrdiff_t from = std::min(v[k + 1], m + k);
        if (from >= 0 && from - (k + 1) >= 0) down = from;
      }
      ptrdiff_t right = DEAD;
      if (k > -d && v[k - 1] >= 0) {
        // A step right keeps y and adds one to x, so it must start at n - 1 or before.
        ptrdiff_t from = std::min(v[k - 1], n - 1);
        if (from >= 0 && from - (k - 1) >= 0) right = from + 1;
      }
      // On one diagonal a larger x also means a larger y, so the larger candidate is the further
      // one.
      x = std::max(down, right);
      if (x < 0) return DEAD;
    }
    ptrdiff_t y = x - k;
    while (x < n && y < m && same(x, y)) ++x, ++y;
    return x;
  }

  bool middle_snake(size_t a0, size_t a1, size_t b0, size_t b1, size_t& split_x, size_t& split_y) {
    const ptrdiff_t n = static_cast<ptrdiff_t>(a1 - a0);
    const ptrdiff_t m = static_cast<ptrdiff_t>(b1 - b0);
    const ptrdiff_t delta = n - m;
    const bool odd = (delta & 1) != 0;
    const ptrdiff_t max_d = (n + m + 1) / 2;
    // Pointing at the middle of the buffers lets negative diagonals index them directly.
    const ptrdiff_t centre = static_cast<ptrdiff_t>(forward_.size() / 2);
    ptrdiff_t* vf = forward_.data() + centre;
    ptrdiff_t* vb = backward_.data() + centre;
    const uint32_t* a = a_ + a0;
    const uint32_t* b = b_ + b0;
    auto same_forward = [a, b](ptrdiff_t x, ptrdiff_t y) { return a[x] == b[y]; };
    auto same_backward = [a, b, n, m](ptrdiff_t x, ptrdiff_t y) {
      return a[n - 1 - x] == b[m - 1 - y];
    };

    for (ptrdiff_t d = 0; d <= max_d; ++d) {
      // Checked once per round, before any work, so a deadline of zero turns each box that needs a
      // search into one change.
      if (Clock::now() >= deadline_) return false;
      for (ptrdiff_t k = -d; k <= d; k += 2) {
        ptrdiff_t x = (k < -m || k > n) ? DEAD : extend(vf, d, k, n, m, same_forward);
        vf[k] = x;
        // An odd delta means an edit script of odd length, so the paths first meet on a forward
        // step, against backward round d - 1. An even delta is tested in the backward loop,
        // against forward round d.
        if (odd && x >= 0) {
          // The same diagonal counted from the far corner. The paths overlap there once their x
          // distances add up to at least n.
          ptrdiff_t kb = delta - k;
          if (kb >= -(d - 1) && kb <= d - 1 && vb[kb] >= 0 && x + vb[kb] >= n) {
            split_x = a0 + static_cast<size_t>(x);
            split_y = b0 + static_cast<size_t>(x - k);
            return true;
          }
        }
      }
      for (ptrdiff_t k = -d; k <= d; k += 2) {
        ptrdiff_t x = (k < -m || k > n) ? DEAD : extend(vb, d, k, n, m, same_backward);
        vb[k] = x;
        if (!odd && x >= 0) {
          ptrdiff_t kf = delta - k;
          if (kf >= -d && kf <= d && vf[kf] >= 0 && x + vf[kf] >= n) {
            // Turns distances from the far corner back into positions from the start.
            split_x = a0 + static_cast<size_t>(n - x);
            split_y = b0 + static_cast<size_t>(m - (x - k));
            return true;
          }
        }
      }
    }
    return false;  // not reached for a box that is not empty
  }

  const uint32_t* a_;
  const uint32_t* b_;
  Clock::time_point deadline_;
  std::vector<ptrdiff_t> forward_;
  std::vector<ptrdiff_t> backward_;
  std::vector<Change> changes_;
};

}  // namespace

namespace detail {

std::vector<Change> myers_changes(std::span<const std::string_view> base,
                                  std::span<const std::string_view> other,
                                  Clock::duration deadline) {
  // Fixed before the numbering, so the time spent on that counts too.
  Clock::time_point until = Clock::now() + deadline;
  LineNumbering numbering(base.size() + other.size());
  std::vector<uint32_t> a = numbering.number(base);
  std::vector<uint32_t> b = numbering.number(other);
  return Differ(a, b, until).run(a.size(), b.size());
}

bool changes_are_consistent(std::span<const std::string_view> base,
                            std::span<const std::string_view> other,
                            std::span<const Change> changes) {
  size_t i = 0, j = 0;
  auto equal_run = [&](size_t base_to, size_t other_to) {
    // Neither subtraction can wrap: the order checks, and the bounds checks on the previous
    // change, keep i and j at or below the targets.
    if (base_to - i != other_to - j) return false;
    for (; i < base_to; ++i, ++j)
      if (base[i] != other[j]) return false;
    return true;
  };
  for (const Change& change : changes) {
    if (change.base_start < i || change.other_start < j) return false;
    // Comparing with the remaining length avoids a sum that could overflow.
    if (change.base_start > base.size() || change.base_len > base.size() - change.base_start)
      return false;
    if (change.other_start > other.size() || change.other_len > other.size() - change.other_start)
      return false;
    if (!equal_run(change.base_start, change.other_start)) return false;
    i = change.base_start + change.base_len;
    j = change.other_start + change.other_len;
  }
  return equal_run(base.size(), other.size());
}

}  // namespace detail

std::vector<Change> line_changes(std::span<const std::string_view> base,
                                 std::span<const std::string_view> other,
                                 Clock::duration deadline) {
  std::vector<Change> changes = detail::myers_changes(base, other, deadline);
  // The check compares the actual lines, not their ids, so the merge can rely on unchanged
  // stretches being equal.
  if (detail::changes_are_consistent(base, other, changes)) return changes;
  if (std::equal(base.begin(), base.end(), other.begin(), other.end())) return {};
  return {Change{0, base.size(), 0, other.size()}};
}

MergeResult merge_texts(std::string_view base_text, std::string_view yours_text,
                        std::string_view disk_text, Clock::duration deadline) {
  const std::vector<std::string_view> base = split_lines(base_text);
  const std::vector<std::string_view> yours = split_lines(yours_text);
  const std::vector<std::string_view> disk = split_lines(disk_text);
  const std::vector<Change> ys = line_changes(base, yours, deadline);
  const std::vector<Change> ds = line_changes(base, disk, deadline);

  MergeResult result;
  result.merged.reserve(std::max(yours_text.size(), disk_text.size()));
  size_t result_lines = 0;
  auto append = [&](std::span<const std::string_view> lines, size_t from, size_t count) {
    for (size_t t = 0; t < count; ++t) result.merged += lines[from + t];
    result_lines += count;
  };

  size_t i = 0, j = 0, written = 0;
  ptrdiff_t dy = 0, dd = 0;
  while (i < ys.size() || j < ds.size()) {
    bool yours_first = j == ds.size() || (i < ys.size() && ys[i].base_start <= ds[j].base_start);
    const Change& first = yours_first ? ys[i] : ds[j];
    size_t start = first.base_start;
    size_t end = first.base_start + first.base_len;
    ptrdiff_t sy = 0, sd = 0;
    bool has_yours = false, has_disk = false;
    auto take = [&](const std::vector<Change>& list, size_t& at, ptrdiff_t& shift, bool& has) {
      bool took = false;
      while (at < list.size() && list[at].base_start <= end) {
        const Change& c = list[at++];
        end = std::max(end, c.base_start + c.base_len);
        shift += static_cast<ptrdiff_t>(c.other_len) - static_cast<ptrdiff_t>(c.base_len);
        has = took = true;
      }
      return took;
    };
    // A change taken from one side can move end far enough to reach another on the other side, so
    // both lists are tried until neither adds anything. The first pass takes at least `first`, so
    // the outer loop advances.
    for (bool grew = true; grew;) {
      bool took_yours = take(ys, i, sy, has_yours);
      bool took_disk = take(ds, j, sd, has_disk);
      grew = took_yours || took_disk;
    }

    const size_t span = end - start;
    const size_t y_start = static_cast<size_t>(static_cast<ptrdiff_t>(start) + dy);
    const size_t y_len = static_cast<size_t>(static_cast<ptrdiff_t>(span) + sy);
    const size_t d_start = static_cast<size_t>(static_cast<ptrdiff_t>(start) + dd);
    const size_t d_len = static_cast<size_t>(static_cast<ptrdiff_t>(span) + sd);

    MergeHunkKind kind;
    if (!has_disk) {
      kind = MergeHunkKind::Yours;
    } else if (!has_yours) {
      kind = MergeHunkKind::OnDisk;
    } else {
      // Equal shifts mean equal lengths, which must be known before std::equal reads the disk
      // lines without an end of their own.
      bool same = sy == sd && std::equal(yours.begin() + y_start, yours.begin() + y_start + y_len,
                                         disk.begin() + d_start);
      kind = same ? MergeHunkKind::Same : MergeHunkKind::Conflict;
    }

    // Base lines between hunks are the same in all three texts, so they can be copied from the
    // base.
    append(base, written, start - written);
    size_t result_start = result_lines;
    if (kind == MergeHunkKind::OnDisk)
      append(disk, d_start, d_len);
    else
      append(yours, y_start, y_len);
    if (kind == MergeHunkKind::Conflict) ++result.conflict_count;
    auto u32 = [](size_t value) { return static_cast<uint32_t>(value); };
    result.hunks.push_back(MergeHunk{kind, u32(start), u32(span), u32(y_start), u32(y_len),
                                     u32(d_start), u32(d_len), u32(result_start),
                                     u32(result_lines - result_start)});
    written = end;
    dy += sy;
    dd += sd;
  }
  // The unchanged tail; without any changes this copies the whole base.
  append(base, written, base.size() - written);
  return result;
}

}  // namespace wren::merge3
