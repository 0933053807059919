// Wiki links ("[[Note|label#heading]]"), the code regions where no link, tag or citation is
// recognised, note titles, the workspace index and backlinks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "workspace.hpp"

namespace wren::graph {

// A byte range of code, start inclusive, end exclusive.
struct ByteRange {
  size_t start = 0;
  size_t end = 0;
  bool operator==(const ByteRange&) const = default;
};

// Code spans and fences by backtick runs. Run lengths are not matched: any run of one or two
// closes an inline span, any run of three or more closes a fence.
std::vector<ByteRange> inline_code_ranges(std::string_view text);
bool in_code_range(const std::vector<ByteRange>& ranges, size_t offset);

struct WikiLinkMatch {
  std::string inner;
  size_t start = 0;  // the first "["
  size_t end = 0;    // just after the closing "]]"
  bool operator==(const WikiLinkMatch&) const = default;
};

struct WikiLink {
  std::string target;
  std::string context;
  uint32_t line_number = 0;
  bool operator==(const WikiLink&) const = default;
};

std::vector<WikiLinkMatch> find_wiki_links(std::string_view text);
std::optional<WikiLink> parse_wiki_link(std::string_view text, const WikiLinkMatch& match);

// Every wiki link outside code becomes a Markdown link "[label](destination)".
std::string rewrite_wiki_links(std::string_view text);

// The front matter's "title", else the first "# " heading of the body, else the stem.
std::string note_title(std::string_view text, std::string_view stem);

std::string strip_markdown_extension(std::string_view target);

// What a note's text alone decides.
struct NoteFacts {
  std::string title;
  std::vector<WikiLink> links;
  bool operator==(const NoteFacts&) const = default;
};
NoteFacts note_facts(std::string_view text, std::string_view stem);

// The facts are shared, so a refresh that reuses a note's parse does not copy it.
struct IndexedFile {
  std::string path;
  std::string folder;  // the note's parent folder
  std::shared_ptr<const NoteFacts> facts;

  const std::string& title() const { return facts->title; }
  const std::vector<WikiLink>& links() const { return facts->links; }
};

// The keys links resolve by, as positions in the index's `notes`. They follow from the walk's
// list alone, so a refresh whose list is unchanged keeps them.
struct LinkKeys {
  // Lower-cased stem → notes in walk order.
  std::unordered_map<std::string, std::vector<uint32_t>> by_stem;
  // Lower-cased relative path without extension, "/"-separated → the last note with it.
  std::unordered_map<std::string, uint32_t> by_relative_path;
};

struct WorkspaceIndex {
  std::vector<std::string> files;  // the walk's list
  bool truncated = false;
  std::vector<IndexedFile> notes;  // walk order
  std::shared_ptr<const LinkKeys> keys;
};

// The open document's text stands in for its file, so unsaved links count.
struct LiveDocument {
  std::optional<std::string> path;
  std::string_view text;
};

// A note's text: the live text for the open document, else the file; empty when unreadable.
std::string note_text(const std::string& path, const LiveDocument& live);

WorkspaceIndex index_workspace(const std::string& root, const LiveDocument& live = {});
// The index of a walk's notes with its keys, each note's title and links still empty.
WorkspaceIndex index_walk(const std::string& root, workspace::WalkResult walk);

// The note a stripped link target names, seen from a note in `folder`; none when unresolved.
std::optional<std::string> resolve_link(std::string_view target, std::string_view folder,
                                        const WorkspaceIndex& index);
inline constexpr uint32_t UNRESOLVED = UINT32_MAX;
// The same as the position in `index.notes` of that note, or UNRESOLVED.
uint32_t resolve_link_note(std::string_view target, std::string_view folder, const WorkspaceIndex& index);

// Every note's links resolved once, [note][link] as in `index.notes`: the position in
// `index.notes` of the note the link names, or UNRESOLVED.
using ResolvedLinks = std::vector<std::vector<uint32_t>>;
std::vector<uint32_t> resolve_links_of(const IndexedFile& note, const WorkspaceIndex& index);
ResolvedLinks resolve_all_links(const WorkspaceIndex& index);

struct Backlink {
  std::string source_path;
  std::string source_title;
  std::string context;
  uint32_t line_number = 0;
  bool operator==(const Backlink&) const = default;
};

// Every link to `target_path` from another note, by source path, then line.
std::vector<Backlink> backlinks_in(const WorkspaceIndex& index, const ResolvedLinks& resolved,
                                   const std::string& target_path);
std::vector<Backlink> find_backlinks(const std::string& root, const std::string& target_path,
                                     const LiveDocument& live = {});

}  // namespace wren::graph
