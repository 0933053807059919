/*
 * Caches, for each path, the ids of the commits that changed it, so a file's history can be
 * answered without diffing every commit. build gathers the lists in one walk from a head and store
 * saves them, while record_commit extends a saved index by one commit. lookup trusts the index
 * only if its recorded head equals the one asked for. Failures end in "no answer" or an unchanged
 * file, and the caller then has to walk the history itself.
 */
#include "git_service/path_index.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>

#include "file_io.hpp"
#include "git_service/handles.hpp"
#include "path_util.hpp"

namespace wren::file_log_path_index {
namespace fs = std::filesystem;
namespace {

// Demands the full length, since git_oid_fromstrn would take a shorter text as a prefix. A bad id
// gives none and no exception, as the data is only a cache.
std::optional<git_oid> parse_oid(const std::string& text) {
  git_oid id;
  if (text.size() != GIT_OID_HEXSZ || git_oid_fromstrn(&id, text.c_str(), text.size()) < 0) {
    return std::nullopt;
  }
  return id;
}

// Calls `touched` with each path the diff between the two trees shows (new side, else old).
template <class Touched>
bool for_each_change(git_repository* repo, git_tree* parent, git_tree* tree, Touched&& touched) {
  // A null parent tree is compared as an empty one, so a first commit shows all its files as
  // added. Rename detection is not run, so a renamed file reports both its old and its new path.
  git_diff* raw = nullptr;
  if (git_diff_tree_to_tree(&raw, repo, parent, tree, nullptr) < 0) return false;
  git_service::Diff diff(raw);
  size_t count = git_diff_num_deltas(diff.get());
  for (size_t i = 0; i < count; ++i) {
    const git_diff_delta* delta = git_diff_get_delta(diff.get(), i);
    const char* path = delta->new_file.path ? delta->new_file.path : delta->old_file.path;
    if (path && path_util::is_valid_utf8(path)) touched(std::string(path));
  }
  return true;
}

// Accepts a null commit, so the result of first_parent can be passed straight in, even for a root
// commit.
git_service::Tree tree_of(const git_commit* commit) {
  git_tree* tree = nullptr;
  if (!commit || git_commit_tree(&tree, commit) < 0) return nullptr;
  return git_service::Tree(tree);
}

// A merge is compared with its first parent only, so it is listed under the paths that differ from
// that side.
git_service::Commit first_parent(const git_commit* commit) {
  git_commit* parent = nullptr;
  if (git_commit_parentcount(commit) == 0 || git_commit_parent(&parent, commit, 0) < 0) return nullptr;
  return git_service::Commit(parent);
}

}  // namespace

PathIndex load(const fs::path& dir) {
  try {
    auto bytes = file_io::read_file_if_exists((dir / path_index_file_name).string());
    if (bytes) return path_index_from_json(*bytes);
  } catch (const std::exception&) {
    // An unreadable index is an empty one: the next file log rebuilds it.
  }
  return {};
}

void save(const PathIndex& index, const fs::path& dir) {
  // A cache needs no fsync: a reader meeting a torn or stale file treats it as outdated.
  static std::atomic<unsigned> counter{0};
  fs::path target = dir / path_index_file_name;
  // The process id and counter keep concurrent writers off each other's temporary file. It lies in
  // the target's directory, so the rename stays on one file system and swaps the file in one step.
  fs::path temp = dir / (std::string(path_index_file_name) + ".tmp-" + std::to_string(::getpid()) + "-" +
                         std::to_string(counter++));
  std::string text;
  try {
    text = path_index_to_json(index);
  } catch (const std::exception&) {
    return;
  }
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  size_t done = 0;
  // write may take only part of the data, so the loop goes on from `done`. An early exit leaves
  // `done` short, which counts as failure below.
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // close stands first in the condition so that the descriptor is closed even after a short write.
  bool ok = ::close(fd) == 0 && done == text.size();
  if (!ok || ::rename(temp.c_str(), target.c_str()) != 0) ::unlink(temp.c_str());
}

bool is_current(const PathIndex& index, const git_oid& commit) {
  return index.last_head && *index.last_head == git_service::oid_hex(commit);
}

fs::path index_dir(git_repository* repo) {
  fs::path git_dir = fs::path(git_repository_path(repo)).lexically_normal();
  // For "/h/ab/.git/" the trailing slash leaves an empty filename, so the first step gives
  // "/h/ab/.git" and the next one "/h/ab". Without the first step the result would be the git
  // directory itself.
  if (!git_dir.has_filename()) git_dir = git_dir.parent_path();  // drop the trailing "/"
  fs::path parent = git_dir.parent_path();
  return parent.empty() ? git_dir : parent;
}

std::optional<std::vector<git_oid>> lookup(const fs::path& dir, std::string_view path, const git_oid& head) {
  // The index leaves out paths that are not UTF-8, so looking one up would wrongly suggest that no
  // commit touched it.
  if (!path_util::is_valid_utf8(path)) return std::nullopt;
  PathIndex index = load(dir);
  if (!is_current(index, head)) return std::nullopt;
  auto found = index.paths.find(std::string(path));
  std::vector<git_oid> out;
  // An empty list is a real answer: the index is current and holds no commit for this path. That
  // differs from none, which tells the caller to walk.
  if (found == index.paths.end()) return out;
  for (const auto& text : found->second) {
    auto id = parse_oid(text);
    if (!id) return std::nullopt;
    out.push_back(*id);
  }
  return out;
}

BuildResult build(git_repository* repo, const git_oid& head) {
  BuildResult result;
  git_revwalk* raw = nullptr;
  if (git_revwalk_new(&raw, repo) < 0) {
    result.unfinished = true;
    return result;
  }
  git_service::RevWalk walk(raw);
  // Topological order puts children before their parents, so ids appended during the walk end up
  // newest first.
  git_revwalk_sorting(walk.get(), GIT_SORT_TOPOLOGICAL | GIT_SORT_TIME);
  if (git_revwalk_push(walk.get(), &head) < 0) {
    result.unfinished = true;
    return result;
  }
  size_t examined = 0;
  while (true) {
    git_oid id;
    int rc = git_revwalk_next(&id, walk.get());
    if (rc == GIT_ITEROVER) break;
    // Tested after the end of the walk has been ruled out: a history of exactly 50,000 commits
    // completes, while one of 50,001 stops here as unfinished.
    if (examined == MAX_COMMITS_SCANNED) {
      result.unfinished = true;
      break;
    }
    ++examined;
    if (rc < 0) continue;
    git_commit* raw_commit = nullptr;
    if (git_commit_lookup(&raw_commit, repo, &id) < 0) continue;
    git_service::Commit commit(raw_commit);
    git_service::Tree tree = tree_of(commit.get());
    if (!tree) continue;
    git_service::Tree parent_tree = tree_of(first_parent(commit.get()).get());
    for_each_change(repo, parent_tree.get(), tree.get(),
                    [&](std::string path) { result.paths[std::move(path)].push_back(id); });
  }
  return result;
}

// Receives only the paths, not the unfinished flag, so the caller must not store an unfinished
// result: lookup would take the partial lists as complete.
void store(git_repository* repo, const git_oid& head, const PathCommits& paths) {
  PathIndex index;
  index.last_head = git_service::oid_hex(head);
  for (const auto& [path, ids] : paths) {
    auto& texts = index.paths[path];
    for (const auto& id : ids) texts.push_back(git_service::oid_hex(id));
  }
  save(index, index_dir(repo));
}

void record_commit(git_repository* repo, const git_oid* parent, const git_oid& commit_id, const std::string& path) {
  // If the saved head is P and commit C on P changes a.txt, the list for a.txt gets C at its front
  // and the head becomes C. If the saved head is something else, the file is left alone and stays
  // outdated.
  fs::path dir = index_dir(repo);
  PathIndex index = load(dir);
  // Only an index that describes the state just before this commit can be extended.
  if (parent ? !is_current(index, *parent) : index.last_head.has_value()) return;
  std::string id = git_service::oid_hex(commit_id);
  if (path_util::is_valid_utf8(path)) {
    auto& list = index.paths[path];
    list.insert(list.begin(), id);
  }
  // The head advances even when the path is not UTF-8 and was left out. lookup refuses such paths
  // anyway, and the other lists remain correct.
  index.last_head = id;
  save(index, dir);
}

}  // namespace wren::file_log_path_index
