/*
 * Turns note text into tag lists and merges those lists into one index. note_tags takes candidates
 * from the front matter and then from the body, and passes them to add_tag_with_parents, which
 * validates each one and adds it with its parents. One `seen` set runs through the whole note, so
 * a tag met in both places is listed once. TagIndexBuilder counts one note per listed tag and
 * relies on that, since it does not look for duplicates within a list.
 */
#include "tags.hpp"

#include <algorithm>
#include <unordered_map>

#include "front_matter.hpp"
#include "graph.hpp"
#include "link_refresh.hpp"
#include "path_util.hpp"
#include "unicode.hpp"
#include "workspace.hpp"

namespace wren::tags {
namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_tag_char(char c) {
  return is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '/';
}

// The set holds lower-cased keys while the list keeps the first spelling: "Work" followed by
// "work" leaves just "Work".
void add_once(std::string_view tag, std::unordered_set<std::string>& seen, std::vector<std::string>& list) {
  if (seen.insert(path_util::ascii_lower(tag)).second) list.emplace_back(tag);
}

// Whether the character ending just before `offset` keeps a "#" there from starting a tag:
// a backslash escapes it, and a letter or digit makes it part of a word ("C#", "page#x").
bool attached_to_previous(std::string_view text, size_t offset) {
  if (offset == 0) return false;
  // Steps back over up to three UTF-8 continuation bytes to the lead byte, so the "é" in "é#x" is
  // judged as a whole character and not by its last byte.
  size_t start = offset - 1;
  while (start > 0 && offset - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  size_t i = start;
  char32_t previous = unicode::decode(text, i);
  return previous == '\\' || (previous != '_' && unicode::is_word_char(previous));
}

}  // namespace

void add_tag_with_parents(std::string_view candidate, std::unordered_set<std::string>& seen,
                          std::vector<std::string>& list) {
  if (candidate.empty() || !is_ascii_letter(candidate.front())) return;
  if (!std::all_of(candidate.begin(), candidate.end(), is_tag_char)) return;
  add_once(candidate, seen, list);
  std::string_view current = candidate;
  // Parents go from the longest to the shortest: "a/b/c" adds "a/b" and then "a".
  for (size_t slash = current.rfind('/'); slash != std::string_view::npos; slash = current.rfind('/')) {
    current = current.substr(0, slash);
    if (current.empty()) break;
    add_once(current, seen, list);
  }
}

std::vector<std::string> note_tags(std::string_view text) {
  std::vector<std::string> list;
  std::unordered_set<std::string> seen;
  auto split = front_matter::split_front_matter(text);
  if (split.front_matter) {
    auto found = split.front_matter->find("tags");
    if (found != split.front_matter->end()) {
      for (std::string_view item : front_matter::split_list_value(found->second)) {
        while (!item.empty() && item.front() == '#') item.remove_prefix(1);
        add_tag_with_parents(item, seen, list);
      }
    }
  }

  std::string_view body = split.body;
  const auto code = graph::inline_code_ranges(body);
  // The search resumes one byte on, so in "##x" the first "#" yields an empty candidate, which is
  // dropped, and the second yields "x".
  for (size_t hash = body.find('#'); hash != std::string_view::npos; hash = body.find('#', hash + 1)) {
    if (graph::in_code_range(code, hash) || attached_to_previous(body, hash)) continue;
    size_t end = hash + 1;
    while (end < body.size() && is_tag_char(body[end])) ++end;
    add_tag_with_parents(body.substr(hash + 1, end - hash - 1), seen, list);
  }
  return list;
}

void TagIndexBuilder::add(const std::string& path, const std::vector<std::string>& tags) {
  for (const auto& tag : tags) {
    // Stores a position rather than a pointer, because push_back may move the entries. The size
    // before the push is the new entry's position.
    auto [slot, inserted] = by_key_.try_emplace(path_util::ascii_lower(tag), entries_.size());
    if (inserted) entries_.push_back(TagEntry{tag, 0, {}});
    TagEntry& entry = entries_[slot->second];
    ++entry.count;
    entry.paths.push_back(path);
  }
}

// Sorting makes the positions in by_key_ stale and the entries are then moved out, so the builder
// must not be used afterwards.
std::vector<TagEntry> TagIndexBuilder::finish() && {
  std::stable_sort(entries_.begin(), entries_.end(), [](const TagEntry& a, const TagEntry& b) {
    if (a.count != b.count) return a.count > b.count;
    std::string la = path_util::ascii_lower(a.tag);
    std::string lb = path_util::ascii_lower(b.tag);
    if (la != lb) return la < lb;
    return a.tag < b.tag;
  });
  return std::move(entries_);
}

std::vector<TagEntry> build_tag_index(const std::string& root, const graph::LiveDocument& live) {
  return *graph::refresh_shared(root, live).tag_index;
}

}  // namespace wren::tags
