#include "workspace.hpp"

#include <dirent.h>
#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "document.hpp"
#include "error.hpp"
#include "folder_files.hpp"
#include "graph.hpp"
#include "parallel_in_order.hpp"
#include "path_util.hpp"
#include "unicode.hpp"

namespace wren::workspace {
namespace {

std::string not_a_directory(std::string_view path) {
  return fmt::format("Workspace path is not a directory: {}", path_util::lossy_utf8(path));
}

}  // namespace

void join_path_into(std::string& out, std::string_view base, std::string_view name) {
  out.reserve(base.size() + 1 + name.size());
  out.assign(base);
  if (!out.empty() && out.back() != '/') out += '/';
  out.append(name);
}

std::string join_path(std::string_view base, std::string_view name) {
  std::string out;
  join_path_into(out, base, name);
  return out;
}

std::string_view next_component(std::string_view& rest) {
  while (!rest.empty()) {
    size_t slash = std::min(rest.find('/'), rest.size());
    std::string_view part = rest.substr(0, slash);
    rest.remove_prefix(std::min(slash + 1, rest.size()));
    if (!part.empty() && part != ".") return part;
  }
  return {};
}

std::optional<std::string> strip_root(std::string_view path, std::string_view root) {
  // The root's own leading "/" is a component of its own.
  if (!root.empty() && root.front() == '/' && (path.empty() || path.front() != '/')) return std::nullopt;
  if (!path.empty() && path.front() == '/' && (root.empty() || root.front() != '/')) return std::nullopt;
  for (std::string_view part = next_component(root); !part.empty(); part = next_component(root)) {
    if (next_component(path) != part) return std::nullopt;
  }
  std::string rest;
  for (std::string_view part = next_component(path); !part.empty(); part = next_component(path)) {
    if (!rest.empty()) rest += '/';
    rest.append(part);
  }
  return rest;
}

bool path_less(std::string_view a, std::string_view b) {
  // Only the first differing byte decides, found eight bytes at a time: paths of one walk
  // share long prefixes. A separator sorts below every byte, which orders whole components
  // first.
  const size_t common = std::min(a.size(), b.size());
  size_t i = 0;
  for (uint64_t x, y; i + 8 <= common; i += 8) {
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    if (x != y) break;
  }
  while (i < common && a[i] == b[i]) ++i;
  if (i == common) return a.size() < b.size();
  auto key = [](char c) { return c == '/' ? 0 : static_cast<unsigned char>(c) + 1; };
  return key(a[i]) < key(b[i]);
}

WorkspaceNode WorkspaceManager::build_tree(const std::string& root, const FolderLister& lister) {
  if (!path_util::is_folder(root)) throw WrenError::generic(not_a_directory(root));
  std::set<std::string> visited;
  return build_node(root, root, 0, visited, lister);
}

namespace {

// The children of a folder node, from its listing: each child's path is the folder's joined
// with the child's name, and whether it is a folder is what the listing read from the file
// system (links followed), so no entry is looked up a second time.
void expand_folder(WorkspaceNode& node, const std::string& path, size_t depth, std::set<std::string>& visited,
                   const FolderLister& lister) {
  if (depth > MAX_TREE_DEPTH) return;
  auto canonical = path_util::canonical_path(path);
  if (!canonical || !visited.insert(*canonical).second) return;

  std::vector<FolderEntry> entries;
  try {
    entries = lister(path);
  } catch (const WrenError& e) {
    const std::string reason = e.is<IoError>() ? e.as<IoError>().message : e.display();
    throw WrenError::io(
        fmt::format("Failed to read directory {}: {}", path_util::lossy_utf8(path), reason));
  }
  struct Keyed {
    std::string key;
    WorkspaceNode node;
  };
  std::vector<Keyed> children;
  std::string child_path;
  for (auto& entry : entries) {
    const bool valid_name = path_util::is_valid_utf8(entry.name);
    if (valid_name && document::is_hidden_name(entry.name)) continue;
    if (!entry.is_directory && !git_service::is_tracked_document_path(entry.name)) continue;
    // Lossy conversion works byte sequence by byte sequence and "/" is a sequence of its own,
    // so the child's converted paths are its folder's joined with its converted name.
    std::string shown_name = valid_name ? entry.name : path_util::lossy_utf8(entry.name);
    WorkspaceNode child;
    child.absolute_path = join_path(node.absolute_path, shown_name);
    child.relative_path =
        node.relative_path.empty() ? shown_name : node.relative_path + '/' + shown_name;
    child.is_directory = entry.is_directory;
    std::string key = unicode::lower(shown_name);
    if (valid_name) child.name = std::move(shown_name);
    if (child.is_directory) {
      join_path_into(child_path, path, entry.name);
      expand_folder(child, child_path, depth + 1, visited, lister);
    }
    children.push_back({std::move(key), std::move(child)});
  }
  std::stable_sort(children.begin(), children.end(), [](const Keyed& a, const Keyed& b) {
    if (a.node.is_directory != b.node.is_directory) return a.node.is_directory;
    return a.key < b.key;
  });
  node.children.reserve(children.size());
  for (auto& child : children) node.children.push_back(std::move(child.node));
}

}  // namespace

WorkspaceNode WorkspaceManager::build_subtree(const std::string& root, const std::string& folder,
                                             bool with_subfolders, const FolderLister& lister) {
  const auto relative = strip_root(folder, root);
  if (!relative) throw WrenError::generic("Not inside the workspace: " + path_util::lossy_utf8(folder));
  size_t depth = 0;
  std::string_view rest = *relative;
  for (std::string_view part = next_component(rest); !part.empty(); part = next_component(rest), ++depth) {
    if (part == ".." || document::is_hidden_name(part)) {
      throw WrenError::generic("Not a folder of the workspace tree: " + path_util::lossy_utf8(folder));
    }
  }
  if (!path_util::is_folder(folder)) throw WrenError::generic(not_a_directory(folder));
  std::set<std::string> visited;
  if (with_subfolders) return build_node(folder, root, depth, visited, lister);
  // Only the folder itself is listed; the folders in it read as empty.
  const FolderLister own_entries = [&](const std::string& path) {
    return path == folder ? lister(path) : std::vector<FolderEntry>{};
  };
  return build_node(folder, root, depth, visited, own_entries);
}

WorkspaceNode WorkspaceManager::build_node(const std::string& path, const std::string& root,
                                           size_t depth, std::set<std::string>& visited,
                                           const FolderLister& lister) {
  WorkspaceNode node;
  auto name = path_util::final_component(path);
  if (name && path_util::is_valid_utf8(*name)) node.name = *name;
  node.absolute_path = path_util::lossy_utf8(path);
  node.relative_path = path_util::lossy_utf8(strip_root(path, root).value_or(""));
  node.is_directory = path_util::is_folder(path);
  if (node.is_directory) expand_folder(node, path, depth, visited, lister);
  return node;
}

std::vector<WorkspaceNode> WorkspaceManager::search(const WorkspaceNode& tree, std::string_view query) {
  const unicode::LoweredFinder finder(unicode::lower(query));
  std::vector<std::pair<std::string, const WorkspaceNode*>> found;
  std::vector<const WorkspaceNode*> pending{&tree};
  while (!pending.empty()) {
    const WorkspaceNode* node = pending.back();
    pending.pop_back();
    if (node->is_directory) {
      for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) pending.push_back(&*it);
      continue;
    }
    if (finder.found_in(node->name) || finder.found_in(node->relative_path)) {
      found.emplace_back(unicode::lower(node->name), node);
    }
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<WorkspaceNode> result;
  result.reserve(found.size());
  for (const auto& [key, node] : found) result.push_back(*node);
  return result;
}

namespace {

bool word_char_before(std::string_view text, size_t offset) {
  if (offset == 0) return false;
  size_t start = unicode::previous_char_start(text, offset);
  return unicode::is_word_char(unicode::decode(text, start));
}

bool word_char_at(std::string_view text, size_t offset) {
  if (offset >= text.size()) return false;
  return unicode::is_word_char(unicode::decode(text, offset));
}

// The first occurrence of `q` in the lower-cased line, whole words only when asked.
size_t find_match(std::string_view line, std::string_view q, bool whole_word) {
  size_t from = 0;
  while (true) {
    size_t at = line.find(q, from);
    if (at == std::string_view::npos || !whole_word) return at;
    if (!word_char_before(line, at) && !word_char_at(line, at + q.size())) return at;
    // Retry one character after the refused occurrence's start.
    from = at;
    unicode::decode(line, from);
  }
}

std::string file_name_of(std::string_view path) {
  return path_util::lossy_utf8(path_util::final_component(path).value_or(""));
}

std::string stem_of(std::string_view path) {
  auto name = path_util::final_component(path);
  if (!name || !path_util::is_valid_utf8(*name)) return {};
  size_t dot = name->rfind('.');
  if (dot == std::string::npos || dot == 0) return *name;
  return name->substr(0, dot);
}

}  // namespace

std::string file_stem(std::string_view path) { return stem_of(path); }

namespace {

// One note's hits, found on a worker; ranked later, when the merge knows how many it keeps.
struct ScannedNote {
  ContentSearchFile file;
  std::vector<bool> heading;  // per hit: whether its line is a heading
};

// What one search thread keeps from note to note.
struct ScanBuffers {
  file_io::FolderFiles files;
  unicode::LoweredText lowered;
};

// The first `cap` matching lines of the note at `path` (perhaps none, when the query only spans
// lines), or nothing when the note lacks the query or cannot be read as UTF-8 text.
std::optional<ScannedNote> scan_note(const std::string& path, const unicode::LoweredFinder& finder,
                                     bool whole_word, uint32_t cap, ScanBuffers& buffers) {
  const std::optional<std::string_view> text = buffers.files.read(path);
  // Lower-casing is per character, so every lower-cased line lies inside the lower-cased
  // text: a text without the query has no hit and is dropped before the line scan, and most
  // are, so only the few left are checked for UTF-8.
  if (!text || !finder.found_in(*text) || !path_util::is_valid_utf8(*text)) return std::nullopt;
  unicode::LoweredText& lowered = buffers.lowered;
  const std::string_view q = finder.query();

  ScannedNote note;
  std::string_view rest = *text;
  uint32_t line_number = 0;
  while (!rest.empty() && note.file.hits.size() < cap) {
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string_view trimmed = unicode::trim(line);
    if (trimmed.empty()) continue;
    unicode::lower_into(trimmed, lowered);
    size_t at = find_match(lowered.text, q, whole_word);
    if (at == std::string_view::npos) continue;
    note.heading.push_back(trimmed.front() == '#');
    note.file.hits.push_back({line_number, std::string(trimmed), lowered.source_offset[at],
                              lowered.source_offset[at + q.size()]});
  }
  note.file.path = path_util::lossy_utf8(path);
  note.file.file_name = file_name_of(path);
  note.file.title = graph::note_title(*text, stem_of(path));
  return note;
}

}  // namespace

ContentSearchResults WorkspaceManager::search_content_ranked(const std::string& root,
                                                             std::string_view query,
                                                             bool whole_word, uint32_t cap) {
  ContentSearchResults results;
  const unicode::LoweredFinder finder(unicode::lower(query));
  if (finder.query().empty()) return results;
  auto walk = find_markdown_files(root);
  results.truncated = walk.truncated;

  // Notes are read and scanned on the pool in walk order and settled in that order, which
  // applies the cap across notes exactly as one reader going down the list; once it is
  // reached, no further note is read.
  const size_t threads = parallel::threads_for(walk.files.size());
  std::vector<ScanBuffers> buffers(threads);
  std::atomic<uint32_t> files_read = 0;
  uint32_t total = 0;
  results.files_scanned = static_cast<uint32_t>(walk.files.size());
  parallel::in_order<std::optional<ScannedNote>>(
      walk.files.size(), threads,
      [&](size_t i, size_t thread) {
        files_read.fetch_add(1, std::memory_order_relaxed);
        return scan_note(walk.files[i], finder, whole_word, cap, buffers[thread]);
      },
      [&](size_t i, std::optional<ScannedNote> scanned) {
        if (scanned && !scanned->file.hits.empty()) {
          ContentSearchFile file = std::move(scanned->file);
          const size_t kept = std::min<size_t>(file.hits.size(), cap - total);
          file.hits.resize(kept);
          const auto kept_end = scanned->heading.begin() + static_cast<std::ptrdiff_t>(kept);
          const bool heading_hit = std::find(scanned->heading.begin(), kept_end, true) != kept_end;
          if (finder.found_in(file.title)) {
            file.rank = 0;
          } else {
            file.rank = heading_hit ? 1 : 2;
          }
          total += static_cast<uint32_t>(kept);
          results.files.push_back(std::move(file));
        }
        if (total < cap) return true;
        results.truncated = true;
        results.files_scanned = static_cast<uint32_t>(i + 1);
        return false;
      });
  results.files_read = files_read.load();
  std::stable_sort(results.files.begin(), results.files.end(),
                   [](const ContentSearchFile& a, const ContentSearchFile& b) {
                     if (a.rank != b.rank) return a.rank < b.rank;
                     if (a.hits.size() != b.hits.size()) return a.hits.size() > b.hits.size();
                     return a.path < b.path;
                   });
  return results;
}

std::vector<ContentSearchResult> WorkspaceManager::search_content(const std::string& root,
                                                                  std::string_view query,
                                                                  uint32_t cap) {
  auto ranked = search_content_ranked(root, query, false, cap);
  std::vector<ContentSearchResult> results;
  results.reserve(ranked.files.size());
  for (auto& file : ranked.files) {
    const auto& hit = file.hits.front();
    results.push_back({std::move(file.path), std::move(file.file_name), hit.line_number,
                       std::string(unicode::first_chars(hit.snippet, 120))});
  }
  return results;
}

}  // namespace wren::workspace
