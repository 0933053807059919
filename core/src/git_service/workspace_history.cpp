// The workspace timeline: every tracked folder's commits merged newest first, each with the
// documents it changed.
#include <algorithm>
#include <set>

#include "error.hpp"
#include "git_service/device_refs.hpp"
#include "git_service/device_signature.hpp"
#include "git_service/folder_key.hpp"
#include "git_service/git_service.hpp"
#include "path_util.hpp"
#include "unicode.hpp"

namespace wren::git_service {
namespace fs = std::filesystem;
namespace {

constexpr uint32_t WALK_CAP = 1000;
constexpr size_t SAMPLE_PATHS = 20;

// The folder below the root ("" for the root itself); a folder elsewhere stays as it is.
std::string folder_below(const fs::path& folder, const fs::path& root) {
  auto [root_end, folder_at] = std::mismatch(root.begin(), root.end(), folder.begin(), folder.end());
  if (root_end != root.end()) return path_util::lossy_utf8(folder.native());
  fs::path relative;
  for (; folder_at != folder.end(); ++folder_at) relative /= *folder_at;
  return path_util::lossy_utf8(relative.native());
}

std::string trimmed_message(const git_commit* commit) {
  const char* message = git_commit_message(commit);
  if (!message || !path_util::is_valid_utf8(message)) return {};
  return std::string(unicode::trim(message));
}

// The tracked documents the commit changed against its first parent, in diff order.
std::optional<std::vector<std::string>> changed_documents(git_repository* repo, const git_commit* commit,
                                                          const git_tree* tree) {
  Tree parent_tree;
  git_commit* raw_parent = nullptr;
  if (git_commit_parentcount(commit) > 0 && git_commit_parent(&raw_parent, commit, 0) == 0) {
    Commit parent(raw_parent);
    git_tree* raw_tree = nullptr;
    if (git_commit_tree(&raw_tree, parent.get()) == 0) parent_tree.reset(raw_tree);
  }
  git_diff* raw_diff = nullptr;
  if (git_diff_tree_to_tree(&raw_diff, repo, parent_tree.get(), const_cast<git_tree*>(tree), nullptr) < 0) {
    return std::nullopt;
  }
  Diff diff(raw_diff);
  std::vector<std::string> paths;
  size_t count = git_diff_num_deltas(diff.get());
  for (size_t i = 0; i < count; ++i) {
    const git_diff_delta* delta = git_diff_get_delta(diff.get(), i);
    const char* path = delta->new_file.path ? delta->new_file.path : delta->old_file.path;
    if (path && is_tracked_document_path(path)) paths.emplace_back(path);
  }
  return paths;
}

// Visits the walk's commits until `left` walk items are used up; answers whether they were.
// Items and commits that cannot be read are skipped (items still count).
bool visit_walk(git_revwalk* walk, git_repository* repo, const fs::path& folder, uint32_t& left,
                const std::function<void(const WalkedCommit&)>& visit) {
  while (true) {
    git_oid id;
    int rc = git_revwalk_next(&id, walk);
    if (rc == GIT_ITEROVER) return false;
    if (left == 0) return true;
    --left;
    if (rc < 0) continue;
    git_commit* raw_commit = nullptr;
    if (git_commit_lookup(&raw_commit, repo, &id) < 0) continue;
    Commit commit(raw_commit);
    git_tree* raw_tree = nullptr;
    if (git_commit_tree(&raw_tree, commit.get()) < 0) continue;
    Tree tree(raw_tree);
    visit(WalkedCommit{repo, folder, commit.get(), tree.get()});
  }
}

// The timeline's row for a commit that changed documents, naming the device that made it as
// `source` tells; none for one that changed none.
std::optional<WorkspaceCommit> timeline_row(const WalkedCommit& walked, const fs::path& root,
                                            const VersionSource& source) {
  auto paths = changed_documents(walked.repo, walked.commit, walked.tree);
  if (!paths || paths->empty()) return std::nullopt;
  WorkspaceCommit entry;
  entry.folder = folder_below(walked.folder, root);
  entry.hash = make_composite_hash(*git_commit_id(walked.commit), entry.folder);
  entry.timestamp = static_cast<int64_t>(git_commit_time(walked.commit));
  entry.message = trimmed_message(walked.commit);
  entry.files_changed = static_cast<uint32_t>(paths->size());
  entry.device_label = maker_label(walked.commit, source);
  for (size_t i = 0; i < paths->size() && i < SAMPLE_PATHS; ++i) {
    entry.sample_paths.push_back(path_util::lossy_utf8((walked.folder / (*paths)[i]).native()));
  }
  return entry;
}

// The versions other devices made, as folder sync brought them in, each naming its device; a
// version this device holds as well is listed once, as its own. Answers whether the cap cut
// the walk short.
bool add_other_devices_rows(git_repository* imported, const fs::path& root,
                            const std::optional<std::string>& own_device_id, std::vector<WorkspaceCommit>& rows) {
  std::set<std::string> listed;
  for (const auto& row : rows) listed.insert(row.hash);
  uint32_t left = WALK_CAP;
  for (const DeviceRef& ref : listed_device_refs(imported)) {
    std::optional<fs::path> relative = folder_from_key(ref.folder_key);
    if (!relative) continue;
    const fs::path folder = relative->empty() ? root : root / *relative;
    RevWalk walk = newest_first_walk(imported, &ref.commit);
    if (!walk) continue;
    bool cut = visit_walk(walk.get(), imported, folder, left, [&](const WalkedCommit& walked) {
      std::optional<WorkspaceCommit> row = timeline_row(walked, root, VersionSource{own_device_id, ref.label, imported});
      if (!row || !listed.insert(row->hash).second) return;
      rows.push_back(std::move(*row));
    });
    if (cut) return true;
  }
  return false;
}

}  // namespace

std::string make_composite_hash(const git_oid& commit, const std::string& folder) {
  return oid_hex(commit) + "#" + folder;
}

RevWalk newest_first_walk(git_repository* repo, const git_oid* tip) {
  git_revwalk* raw = nullptr;
  if (git_revwalk_new(&raw, repo) < 0) return nullptr;
  RevWalk walk(raw);
  if (tip) {
    if (git_revwalk_push(walk.get(), tip) < 0) return nullptr;
  } else {
    git_revwalk_push_head(walk.get());  // an unborn HEAD just walks nothing
  }
  git_revwalk_sorting(walk.get(), GIT_SORT_TOPOLOGICAL | GIT_SORT_TIME);
  return walk;
}

bool walk_folder_histories(const GitService& service, const std::vector<fs::path>& folders, uint32_t cap,
                           const std::function<void(const WalkedCommit&)>& visit) {
  for (const auto& folder : folders) {
    std::optional<Repository> present;
    try {
      present = service.open_if_present(folder);
    } catch (const WrenError&) {
      continue;
    }
    if (!present) continue;
    Repository repo = std::move(*present);
    RevWalk walk = newest_first_walk(repo.get());
    if (walk && visit_walk(walk.get(), repo.get(), folder, cap, visit)) return true;
  }
  return false;
}

WorkspaceHistory GitService::get_workspace_history(const std::string& workspace_root) const {
  const fs::path root = canonicalize(workspace_root, "canonicalize");
  const std::optional<std::string> own_device_id = this_device_id();
  Repository imported;
  try {
    imported = open_imported_repo(root);
  } catch (const WrenError&) {
    // nothing brought in
  }
  const VersionSource own_source{own_device_id, std::nullopt, imported.get()};
  WorkspaceHistory history;
  history.truncated = walk_folder_histories(*this, tracked_folders(root), WALK_CAP, [&](const WalkedCommit& walked) {
    if (auto row = timeline_row(walked, root, own_source)) history.commits.push_back(std::move(*row));
  });
  if (imported && add_other_devices_rows(imported.get(), root, own_device_id, history.commits)) history.truncated = true;
  std::stable_sort(history.commits.begin(), history.commits.end(),
                   [](const WorkspaceCommit& a, const WorkspaceCommit& b) { return a.timestamp > b.timestamp; });
  return history;
}

}  // namespace wren::git_service
