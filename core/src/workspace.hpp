// The workspace folder: its tree of notes and drawings, the file-name search over it, the
// bounded walk that lists its Markdown files, and content search. Nothing is cached: every
// call reads the disk again.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace wren::workspace {

struct WorkspaceNode {
  std::string name;
  std::string absolute_path;
  std::string relative_path;
  bool is_directory = false;
  std::vector<WorkspaceNode> children;
  bool operator==(const WorkspaceNode&) const = default;
};

// One entry of a folder listing; `is_directory` follows symbolic links.
struct FolderEntry {
  std::string name;
  bool is_directory = false;
  bool is_link = false;  // a symbolic link, whose target's kind may change
};

// Lists a folder without "." and ".."; throws WrenError::io with the system's text when the
// folder cannot be listed. Entries that cannot be read are left out. Tests pass their own.
using FolderLister = std::function<std::vector<FolderEntry>(const std::string& folder)>;
std::vector<FolderEntry> list_folder(const std::string& folder);

inline constexpr size_t MAX_WALK_FILES = 20'000;
inline constexpr size_t MAX_TREE_DEPTH = 64;

struct WalkResult {
  std::vector<std::string> files;  // sorted component by component
  bool truncated = false;          // a file past MAX_WALK_FILES passed the test
};

// Hidden files are listed; hidden folders, "target" and "node_modules" are skipped; folders
// that cannot be resolved or listed are passed over. The lister and the test may be called
// from several threads at once.
WalkResult collect_markdown_files(const std::string& root,
                                  const std::function<bool(std::string_view)>& file_test,
                                  const FolderLister& lister = list_folder);
WalkResult find_markdown_files(const std::string& root, const FolderLister& lister = list_folder);

struct ContentSearchHit {
  uint32_t line_number = 0;
  std::string snippet;  // the trimmed line
  uint32_t match_start = 0;  // byte offsets into `snippet`
  uint32_t match_end = 0;
  bool operator==(const ContentSearchHit&) const = default;
};

struct ContentSearchFile {
  std::string path;
  std::string file_name;
  std::string title;
  std::vector<ContentSearchHit> hits;
  uint32_t rank = 2;  // 0: the title matched; 1: a hit line is a heading; 2: body only
  bool operator==(const ContentSearchFile&) const = default;
};

struct ContentSearchResults {
  std::vector<ContentSearchFile> files;
  bool truncated = false;
  uint32_t files_scanned = 0;
  // Files actually read, which the pool's look-ahead may put a little past files_scanned; not
  // sent over the interface.
  uint32_t files_read = 0;
};

struct ContentSearchResult {
  std::string path;
  std::string file_name;
  uint32_t line_number = 0;
  std::string snippet;
  bool operator==(const ContentSearchResult&) const = default;
};

inline constexpr uint32_t RANKED_SEARCH_CAP = 500;
inline constexpr uint32_t PLAIN_SEARCH_CAP = 100;

struct WorkspaceManager {
  static WorkspaceNode build_tree(const std::string& root, const FolderLister& lister = list_folder);
  // Folders below MAX_TREE_DEPTH + 1 levels are not expanded, nor is a canonical folder twice.
  static WorkspaceNode build_node(const std::string& path, const std::string& root, size_t depth,
                                  std::set<std::string>& visited, const FolderLister& lister);
  // One folder of the tree rooted at `root` exactly as build_tree lists it there, so a change on
  // disk can be followed without walking the whole tree: with everything under it, or with only
  // its own entries (its folders then come without children). Throws for a path outside the
  // root, one that climbs with "..", passes through a hidden name, or is not a folder.
  static WorkspaceNode build_subtree(const std::string& root, const std::string& folder, bool with_subfolders,
                                     const FolderLister& lister = list_folder);
  static std::vector<WorkspaceNode> search(const WorkspaceNode& tree, std::string_view query);

  static ContentSearchResults search_content_ranked(const std::string& root, std::string_view query,
                                                    bool whole_word, uint32_t cap);
  static std::vector<ContentSearchResult> search_content(const std::string& root,
                                                         std::string_view query, uint32_t cap);
};

// Joins a path and one component the way the walk and the tree spell paths.
std::string join_path(std::string_view base, std::string_view name);
// The same into `out`, reusing its storage.
void join_path_into(std::string& out, std::string_view base, std::string_view name);
// The path with the root removed from its front, compared component by component and
// rejoined with "/"; none when the path does not lie under the root.
std::optional<std::string> strip_root(std::string_view path, std::string_view root);
// The next component of `rest`, which it consumes, skipping empty ones and "."; empty at
// the end.
std::string_view next_component(std::string_view& rest);
// Component-by-component byte order: "a/b.md" sorts before "a.md".
bool path_less(std::string_view a, std::string_view b);
// The final component without its extension; empty when it is not valid UTF-8.
std::string file_stem(std::string_view path);

}  // namespace wren::workspace
