/*
 * Finds "[[...]]" links in note text outside code, turns them into Markdown links or parsed
 * records, and resolves those records against an index of the workspace's notes. Text passes
 * through the code ranges first, then the link matcher, then a parser that adds line and context.
 * Notes are known by their position in the index, and the lookup keys, resolved links and
 * backlinks all share those positions, so they must come from the same index. Keys must be built
 * before links are resolved, and a note's facts must be set before its links are read.
 */
#include "graph.hpp"

#include <algorithm>

#include "error.hpp"
#include "file_io.hpp"
#include "front_matter.hpp"
#include "link_refresh.hpp"
#include "parallel_chunks.hpp"
#include "path_util.hpp"
#include "unicode.hpp"
#include "workspace.hpp"

namespace wren::graph {

// One pass over backtick runs with two flags. In "a `b` c" the run at 2 opens a range and the run
// at 4 closes it, giving {2, 5} with both backticks inside. Ranges come out ascending and
// disjoint, which in_code_range relies on.
std::vector<ByteRange> inline_code_ranges(std::string_view text) {
  std::vector<ByteRange> ranges;
  bool fenced = false;
  bool inline_span = false;
  size_t open = 0;
  for (size_t i = text.find('`'); i != std::string_view::npos; i = text.find('`', i)) {
    size_t run_end = i;
    while (run_end < text.size() && text[run_end] == '`') ++run_end;
    const bool was_in_code = fenced || inline_span;
    if (run_end - i >= 3) {
      // Short runs inside a fence are ignored, while a span already open when a fence starts stays
      // open after it. The range therefore runs on until neither flag is set.
      fenced = !fenced;
    } else if (!fenced) {
      inline_span = !inline_span;
    }
    const bool in_code = fenced || inline_span;
    if (!was_in_code && in_code) open = i;
    if (was_in_code && !in_code) ranges.push_back({open, run_end});
    i = run_end;
  }
  // Code that is never closed reaches to the end of the text, so no link after it is recognised.
  if (fenced || inline_span) ranges.push_back({open, text.size()});
  return ranges;
}

// Binary search: upper_bound gives the first range starting after the offset, so only the range
// before it can hold the offset. An offset equal to a range's end is outside.
bool in_code_range(const std::vector<ByteRange>& ranges, size_t offset) {
  auto it = std::upper_bound(ranges.begin(), ranges.end(), offset,
                             [](size_t value, const ByteRange& r) { return value < r.start; });
  if (it == ranges.begin()) return false;
  --it;
  return offset >= it->start && offset < it->end;
}

// Matches are ascending and don't overlap, as LineCounter and rewrite_wiki_links need. "[[A]]" at
// 0 gives inner "A", start 0, end 5, and "[[]]" gives an empty inner. Only the opening pair is
// tested against code.
std::vector<WikiLinkMatch> find_wiki_links(std::string_view text) {
  std::vector<WikiLinkMatch> matches;
  const auto code = inline_code_ranges(text);
  size_t i = 0;
  while ((i = text.find("[[", i)) != std::string_view::npos) {
    if (in_code_range(code, i)) {
      ++i;
      continue;
    }
    size_t close = text.find("]]", i + 2);
    // Without a closing pair nothing later can close a link either.
    if (close == std::string_view::npos) break;
    matches.push_back({std::string(text.substr(i + 2, close - i - 2)), i, close + 2});
    i = close + 2;
  }
  return matches;
}

namespace {

// Counts line breaks forward from a known position, so a text's links cost one pass.
class LineCounter {
 public:
  explicit LineCounter(std::string_view text) : text_(text) {}
  uint32_t line_at(size_t offset) {
    while (true) {
      size_t next = text_.find('\n', scanned_);
      if (next == std::string_view::npos || next >= offset) break;
      ++breaks_;
      scanned_ = next + 1;
    }
    return breaks_ + 1;
  }

 private:
  std::string_view text_;
  size_t scanned_ = 0;
  uint32_t breaks_ = 0;
};

// Yields nothing when no target is left, as for "[[#Part]]", which names a heading but no note.
std::optional<WikiLink> parse_at_line(std::string_view text, const WikiLinkMatch& match,
                                      uint32_t line_number) {
  std::string_view inner = match.inner;
  // The label is cut off before the heading, so a "#" inside a label plays no part: "Note#Part|see
  // #2" becomes "Note#Part", then "Note".
  std::string_view target = unicode::trim(inner.substr(0, inner.find('|')));
  target = unicode::trim(target.substr(0, target.find('#')));
  if (target.empty()) return std::nullopt;

  std::string_view before = text.substr(0, match.start);
  size_t last_break = before.rfind('\n');
  size_t context_start = last_break == std::string_view::npos ? 0 : last_break + 1;
  // The search starts after the link, so a link that itself spans lines keeps all of them in its
  // context. On the last line find gives npos, which min turns into the text's size.
  size_t context_end = std::min(text.find('\n', match.end), text.size());
  std::string_view context = unicode::trim(text.substr(context_start, context_end - context_start));
  return WikiLink{std::string(target), std::string(context), line_number};
}

}  // namespace

// Counts lines from the start of the text on every call; links_of shares one counter across a
// whole note instead.
std::optional<WikiLink> parse_wiki_link(std::string_view text, const WikiLinkMatch& match) {
  return parse_at_line(text, match, LineCounter(text).line_at(match.start));
}

namespace {

// White space or parentheses would break a bare Markdown destination, so such targets go in angle
// brackets: "My Note" becomes "<My Note>".
std::string link_destination(std::string_view target) {
  if (target.empty()) return {};
  if (!unicode::contains_white_space(target) && target.find_first_of("()") == std::string_view::npos) {
    return std::string(target);
  }
  std::string out = "<";
  for (char c : target) {
    // An angle-bracket destination cannot contain a line break.
    if (c == '\n' || c == '\r') {
      out += ' ';
    } else if (c == '<' || c == '>') {
      out += '\\';
      out += c;
    } else {
      out += c;
    }
  }
  out += '>';
  return out;
}

}  // namespace

// Text between matches, code included, is copied unchanged. "[[A b|c]]" becomes "[c](<A b>)". A
// "#heading" stays in the destination, unlike in parse_at_line.
std::string rewrite_wiki_links(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t copied = 0;
  for (const auto& match : find_wiki_links(text)) {
    out.append(text.substr(copied, match.start - copied));
    std::string_view inner = match.inner;
    size_t bar = inner.find('|');
    std::string_view target = unicode::trim(inner.substr(0, bar));
    std::string_view label = bar == std::string_view::npos ? target : unicode::trim(inner.substr(bar + 1));
    out += '[';
    out.append(label);
    out += "](";
    out += link_destination(target);
    out += ')';
    copied = match.end;
  }
  out.append(text.substr(copied));
  return out;
}

std::string note_title(std::string_view text, std::string_view stem) {
  auto split = front_matter::split_front_matter(text);
  if (split.front_matter) {
    auto it = split.front_matter->find("title");
    // A title key wins even when its value is empty.
    if (it != split.front_matter->end()) return it->second;
  }
  std::string_view body = split.body;
  size_t start = 0;
  while (start <= body.size()) {
    size_t end = std::min(body.find('\n', start), body.size());
    std::string_view line = unicode::trim(body.substr(start, end - start));
    // Trimming has already removed a trailing space, so a lone "# " is now "#" and the search goes
    // on. "##" headings fail on the second character.
    if (line.size() >= 2 && line[0] == '#' && line[1] == ' ') {
      return std::string(unicode::trim(line.substr(2)));
    }
    start = end + 1;
  }
  return std::string(stem);
}

// Removes one extension at most, so "Note.MD" gives "Note". Suffixes passed to the helper must be
// lower case, since only the target's ASCII letters are folded.
std::string strip_markdown_extension(std::string_view target) {
  auto ends_with_ignoring_case = [&](std::string_view suffix) {
    if (target.size() < suffix.size()) return false;
    std::string_view tail = target.substr(target.size() - suffix.size());
    return std::equal(tail.begin(), tail.end(), suffix.begin(), [](char a, char b) {
      return (a >= 'A' && a <= 'Z' ? a + ('a' - 'A') : a) == b;
    });
  };
  if (ends_with_ignoring_case(".md")) {
    target.remove_suffix(3);
  } else if (ends_with_ignoring_case(".markdown")) {
    target.remove_suffix(9);
  }
  return std::string(unicode::trim(target));
}

namespace {

std::string parent_folder(std::string_view path, std::string_view root) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return std::string(root);
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

// Whether two folders have the same components, as workspace::strip_root compares them;
// called for every link resolved, so it allocates nothing.
bool same_folder(std::string_view a, std::string_view b) {
  if (a == b) return true;
  auto absolute = [](std::string_view p) { return !p.empty() && p.front() == '/'; };
  // The leading slash is compared separately, so an absolute folder never equals a relative one.
  if (absolute(a) != absolute(b)) return false;
  while (true) {
    std::string_view x = workspace::next_component(a);
    std::string_view y = workspace::next_component(b);
    if (x != y) return false;
    if (x.empty()) return true;
  }
}

// Returns a view into the path, which must outlive it. Unlike parent_folder, a bare name gives an
// empty view rather than the root.
std::string_view parent_view(std::string_view path) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Indexes note `position` under its stem and relative path; false for a path that is not text.
bool add_keys(const std::string& root, const std::string& path, uint32_t position, LinkKeys& keys) {
  // The check comes before any key is added, so a refused path leaves no key pointing at a
  // position it never takes.
  if (!path_util::is_valid_utf8(path)) return false;
  keys.by_stem[unicode::lower(workspace::file_stem(path))].push_back(position);
  if (auto relative = workspace::strip_root(path, root)) {
    // With root "/w", "/w/Sub/Note.md" is keyed as "sub/note" here and "note" by stem.
    // resolve_link_note must fold case and slashes the same way.
    std::string key = relative->substr(0, relative->rfind('.'));
    std::replace(key.begin(), key.end(), '\\', '/');
    keys.by_relative_path[unicode::lower(key)] = position;
  }
  return true;
}

std::vector<WikiLink> links_of(std::string_view text) {
  std::vector<WikiLink> links;
  // Most notes link nowhere; skip the code-range scan for them.
  if (text.find("[[") == std::string_view::npos) return links;
  LineCounter lines(text);
  for (const auto& match : find_wiki_links(text)) {
    if (auto link = parse_at_line(text, match, lines.line_at(match.start))) links.push_back(std::move(*link));
  }
  return links;
}

}  // namespace

std::string note_text(const std::string& path, const LiveDocument& live) {
  if (live.path && *live.path == path) return std::string(live.text);
  try {
    auto bytes = file_io::read_file_if_exists(path);
    // Bytes that are not UTF-8 count as unreadable too, so the note stays in the index with no
    // links and its stem as title.
    if (bytes && path_util::is_valid_utf8(*bytes)) return std::move(*bytes);
  } catch (const WrenError&) {
  }
  return {};
}

NoteFacts note_facts(std::string_view text, std::string_view stem) {
  return {note_title(text, stem), links_of(text)};
}

// Facts are left null, and title() and links() dereference them, so the caller must fill them
// first. Paths that are not UTF-8 stay in files but not in notes, so positions in the two lists
// can differ.
WorkspaceIndex index_walk(const std::string& root, workspace::WalkResult walk) {
  WorkspaceIndex index;
  index.files = std::move(walk.files);
  index.truncated = walk.truncated;
  auto keys = std::make_shared<LinkKeys>();
  keys->by_stem.reserve(index.files.size());
  keys->by_relative_path.reserve(index.files.size());
  index.notes.reserve(index.files.size());
  for (const auto& path : index.files) {
    // The current size is the position the note gets from the push below, so the two must stay
    // together.
    if (add_keys(root, path, static_cast<uint32_t>(index.notes.size()), *keys)) {
      index.notes.push_back({path, parent_folder(path, root), nullptr});
    }
  }
  index.keys = std::move(keys);
  return index;
}

WorkspaceIndex index_workspace(const std::string& root, const LiveDocument& live) {
  WorkspaceIndex index = index_walk(root, workspace::find_markdown_files(root));
  // Each chunk writes only the facts of its own notes and the vector is not resized, so no lock is
  // taken.
  parallel::in_chunks<int>(index.notes.size(), [&](size_t begin, size_t end, int&) {
    for (size_t i = begin; i < end; ++i) {
      IndexedFile& note = index.notes[i];
      note.facts = std::make_shared<const NoteFacts>(note_facts(note_text(note.path, live), workspace::file_stem(note.path)));
    }
  });
  return index;
}

// Expects a target without its extension. A target with a slash is first tried as a path from the
// workspace root, not from the linking note's folder; if that fails, only its last part is looked
// up as a stem.
uint32_t resolve_link_note(std::string_view target_in, std::string_view folder, const WorkspaceIndex& index) {
  std::string target(target_in);
  std::replace(target.begin(), target.end(), '\\', '/');
  size_t slash = target.rfind('/');
  if (slash != std::string::npos) {
    size_t first = target.find_first_not_of('/');
    std::string key = unicode::lower(first == std::string::npos ? "" : target.substr(first));
    auto hit = index.keys->by_relative_path.find(key);
    if (hit != index.keys->by_relative_path.end()) return hit->second;
  }
  std::string stem = unicode::lower(slash == std::string::npos ? target : target.substr(slash + 1));
  auto entry = index.keys->by_stem.find(stem);
  if (entry == index.keys->by_stem.end() || entry->second.empty()) return UNRESOLVED;
  // With "/w/a/Note.md" and "/w/b/Note.md", "Note" seen from "/w/b" names the second. From "/w/c"
  // neither folder matches, and the first in walk order is taken.
  for (uint32_t note : entry->second) {
    if (same_folder(parent_view(index.notes[note].path), folder)) return note;
  }
  return entry->second.front();
}

std::optional<std::string> resolve_link(std::string_view target, std::string_view folder,
                                        const WorkspaceIndex& index) {
  const uint32_t note = resolve_link_note(target, folder, index);
  if (note == UNRESOLVED) return std::nullopt;
  return index.notes[note].path;
}

std::vector<uint32_t> resolve_links_of(const IndexedFile& note, const WorkspaceIndex& index) {
  std::vector<uint32_t> resolved;
  resolved.reserve(note.links().size());
  for (const auto& link : note.links()) {
    // Unresolved links keep their slot, so entry k here belongs to link k of the note;
    // backlinks_in pairs them that way.
    resolved.push_back(resolve_link_note(strip_markdown_extension(link.target), note.folder, index));
  }
  return resolved;
}

ResolvedLinks resolve_all_links(const WorkspaceIndex& index) {
  ResolvedLinks resolved(index.notes.size());
  parallel::in_chunks<int>(index.notes.size(), [&](size_t begin, size_t end, int&) {
    for (size_t i = begin; i < end; ++i) resolved[i] = resolve_links_of(index.notes[i], index);
  });
  return resolved;
}

std::vector<Backlink> backlinks_in(const WorkspaceIndex& index, const ResolvedLinks& resolved,
                                   const std::string& target_path) {
  std::vector<Backlink> backlinks;
  // Paths are unique in the index, so links name the target by its position alone.
  auto target = std::find_if(index.notes.begin(), index.notes.end(),
                             [&](const IndexedFile& note) { return note.path == target_path; });
  if (target == index.notes.end()) return backlinks;
  const auto target_note = static_cast<uint32_t>(target - index.notes.begin());
  for (uint32_t i = 0; i < index.notes.size(); ++i) {
    const IndexedFile& note = index.notes[i];
    // A note's links to itself are not backlinks.
    if (i == target_note) continue;
    for (size_t k = 0; k < note.links().size(); ++k) {
      if (resolved[i][k] == target_note) {
        const WikiLink& link = note.links()[k];
        backlinks.push_back({note.path, note.title(), link.context, link.line_number});
      }
    }
  }
  // Stable, so several links on one line of a note keep their order in the text.
  std::stable_sort(backlinks.begin(), backlinks.end(), [](const Backlink& a, const Backlink& b) {
    if (a.source_path != b.source_path) return a.source_path < b.source_path;
    return a.line_number < b.line_number;
  });
  return backlinks;
}

std::vector<Backlink> find_backlinks(const std::string& root, const std::string& target_path,
                                     const LiveDocument& live) {
  // Index and resolved links come from the same scan, so their positions agree.
  const WorkspaceScan scan = refresh_shared(root, live);
  return backlinks_in(*scan.index, *scan.resolved, target_path);
}

}  // namespace wren::graph
