/*
 * Copies a history from the bottom up, since a git object's id depends on everything it points to:
 * blobs are sealed first, then the trees that name them, then the commits that name those trees.
 * seal_history_from walks the commits parents first and keeps a map from old to new commit ids, so
 * each child can be written on its parents' copies. Blob and tree results are cached in the sealer
 * and shared across all commits and calls on it, which keeps the work close to what actually
 * changed between versions. A commit whose tree and parents come out the same keeps its id.
 */
#include "git_service/seal_history.hpp"

#include <fmt/format.h>

#include "crypto/blob.hpp"
#include "error.hpp"
#include "git_service/git_service.hpp"
#include "git_service/marker.hpp"
#include "path_util.hpp"

namespace wren::crypto::marker {
namespace {

using git_service::check;

// Looks the object up as any type and compares the type afterwards, so an object that exists with
// the wrong type gets its own message instead of a lookup failure. The handle owns the object
// before the comparison, so the throw frees it.
git_service::Object lookup_object(git_repository* repo, const git_oid& id, git_object_t type,
                                  std::string_view step, std::string_view wrong_type) {
  git_object* raw = nullptr;
  check(git_object_lookup(&raw, repo, &id, GIT_OBJECT_ANY), step);
  git_service::Object object(raw);
  if (git_object_type(object.get()) != type) throw WrenError::generic(std::string(wrong_type));
  return object;
}

git_service::Commit lookup_commit(git_repository* repo, const git_oid& id, std::string_view step) {
  git_commit* raw = nullptr;
  if (git_commit_lookup(&raw, repo, &id) < 0) {
    throw WrenError::generic(fmt::format("{} {}: {}", step, git_service::oid_hex(id), git_service::last_git_error()));
  }
  return git_service::Commit(raw);
}

}  // namespace

std::vector<git_oid> commits_oldest_first(git_repository* repo) {
  git_service::Commit head = git_service::head_commit(repo);
  if (!head) return {};
  return commits_oldest_first(repo, *git_commit_id(head.get()));
}

std::vector<git_oid> commits_oldest_first(git_repository* repo, const git_oid& tip) {
  std::vector<git_oid> ids;
  git_revwalk* raw = nullptr;
  check(git_revwalk_new(&raw, repo), "revwalk");
  git_service::RevWalk walk(raw);
  check(git_revwalk_push(walk.get(), &tip), "revwalk push");
  // Topological order reversed puts parents before children, whatever the commit times say.
  // seal_history_from depends on this: a child must find its parents already in the map.
  check(git_revwalk_sorting(walk.get(), GIT_SORT_TOPOLOGICAL | GIT_SORT_REVERSE), "revwalk sort");
  git_oid id;
  int rc = 0;
  while ((rc = git_revwalk_next(&id, walk.get())) == 0) ids.push_back(id);
  // GIT_ITEROVER is the normal end of the walk. Another code means it broke off, and throwing
  // keeps a partial list from passing for the whole history.
  if (rc != GIT_ITEROVER) check(rc, "revwalk collect");
  return ids;
}

// Walks the whole history on each call, so the cost grows with its length.
size_t commit_count(git_repository* repo) { return commits_oldest_first(repo).size(); }

// The repository and the key are borrowed, not copied, so both must outlive the sealer.
HistorySealer::HistorySealer(git_repository* repo, const MasterKey& key, bool keep_sealed,
                             std::function<void()> on_commit)
    : repo_(repo), key_(key), keep_sealed_(keep_sealed), on_commit_(std::move(on_commit)) {}

git_oid HistorySealer::seal_blob(const git_oid& id) {
  if (auto known = blobs_.find(id); known != blobs_.end()) return known->second;
  git_service::Object object =
      lookup_object(repo_, id, GIT_OBJECT_BLOB, "read blob", "tree entry claimed to be a blob and was not");
  auto* blob = reinterpret_cast<git_blob*>(object.get());
  std::string_view bytes(static_cast<const char*>(git_blob_rawcontent(blob)),
                         static_cast<size_t>(git_blob_rawsize(blob)));
  git_oid sealed_id = id;
  bool already_sealed = false;
  // A sealed blob is at least blob::OVERHEAD bytes long, so a shorter one is sealed without a
  // trial. Otherwise a successful open means already sealed, and the WrenError from a failed one
  // simply marks the bytes as content still to seal.
  if (keep_sealed_ && bytes.size() >= blob::OVERHEAD) {
    try {
      blob::open(bytes, key_);
      already_sealed = true;
    } catch (const WrenError&) {
    }
  }
  if (!already_sealed) {
    std::string sealed = blob::seal(key_, bytes);
    check(git_blob_create_from_buffer(&sealed_id, repo_, sealed.data(), sealed.size()), "write sealed blob");
  }
  blobs_.emplace(id, sealed_id);
  return sealed_id;
}

git_oid HistorySealer::seal_subtree(const git_oid& id, bool at_root) {
  // One tree id can need two different copies, hence two caches. If a folder holds the same
  // entries as the root, marker file included, the root copy leaves the marker readable while the
  // subfolder copy seals it.
  auto& cache = at_root ? root_trees_ : subtrees_;
  if (auto known = cache.find(id); known != cache.end()) return known->second;
  git_service::Object object =
      lookup_object(repo_, id, GIT_OBJECT_TREE, "read subtree", "tree entry claimed to be a tree and was not");
  const auto* tree = reinterpret_cast<const git_tree*>(object.get());

  git_treebuilder* raw_builder = nullptr;
  check(git_treebuilder_new(&raw_builder, repo_, nullptr), "treebuilder");
  git_service::TreeBuilder builder(raw_builder);
  for (size_t i = 0, n = git_tree_entrycount(tree); i < n; ++i) {
    const git_tree_entry* entry = git_tree_entry_byindex(tree, i);
    const char* name = git_tree_entry_name(entry);
    if (!path_util::is_valid_utf8(name)) {
      throw WrenError::generic(fmt::format("tree entry name is not valid UTF-8: {}", path_util::lossy_utf8(name)));
    }
    // The raw mode is carried over as stored. A normalized mode could change the tree's id even
    // when no entry changed, and the commit would then be rewritten for nothing.
    git_filemode_t mode = git_tree_entry_filemode_raw(entry);
    const git_oid* entry_id = git_tree_entry_id(entry);
    switch (git_tree_entry_type(entry)) {
      case GIT_OBJECT_TREE: {
        git_oid sealed = seal_subtree(*entry_id, false);
        check(git_treebuilder_insert(nullptr, builder.get(), name, &sealed, mode), "insert sealed subtree");
        break;
      }
      case GIT_OBJECT_BLOB: {
        // Each commit's own marker stays readable: the history and sync read it there.
        git_oid sealed = at_root && std::string_view(name) == MARKER_FILE ? *entry_id : seal_blob(*entry_id);
        check(git_treebuilder_insert(nullptr, builder.get(), name, &sealed, mode), "insert sealed blob");
        break;
      }
      default:
        // What remains is a submodule entry, whose id names a commit of another repository, so
        // there is no content here to seal.
        check(git_treebuilder_insert(nullptr, builder.get(), name, entry_id, mode), "insert entry");
    }
  }
  git_oid sealed_id;
  check(git_treebuilder_write(&sealed_id, builder.get()), "write sealed tree");
  cache.emplace(id, sealed_id);
  return sealed_id;
}

git_oid HistorySealer::seal_tree(const git_tree* tree) { return seal_subtree(*git_tree_id(tree), true); }

SealedHistory HistorySealer::seal_history() {
  git_service::Commit head = git_service::head_commit(repo_);
  if (!head) return {};
  return seal_history_from(*git_commit_id(head.get()));
}

SealedHistory HistorySealer::seal_history_from(const git_oid& tip) {
  SealedHistory result;
  std::map<git_oid, git_oid, git_service::OidLess> rewritten;
  for (const git_oid& id : commits_oldest_first(repo_, tip)) {
    git_service::Commit commit = lookup_commit(repo_, id, "find commit");
    git_tree* raw_tree = nullptr;
    if (git_commit_tree(&raw_tree, commit.get()) < 0) {
      throw WrenError::generic(fmt::format("commit tree {}: {}", git_service::oid_hex(id), git_service::last_git_error()));
    }
    git_service::Tree tree(raw_tree);
    git_oid sealed_tree_id = seal_tree(tree.get());
    git_tree* raw_sealed = nullptr;
    check(git_tree_lookup(&raw_sealed, repo_, &sealed_tree_id), "find sealed tree");
    git_service::Tree sealed_tree(raw_sealed);

    // A commit keeps its id only if its tree and all its mapped parents kept theirs. In a chain A,
    // B, C where only B's tree changes, A stays, B is rewritten, and C is rewritten too because
    // its parent moved, so the rewritten count is 2.
    bool unchanged = git_oid_equal(&sealed_tree_id, git_tree_id(tree.get()));
    std::vector<git_service::Commit> parents;
    for (unsigned i = 0, n = git_commit_parentcount(commit.get()); i < n; ++i) {
      git_oid parent_id = *git_commit_parent_id(commit.get(), i);
      if (auto mapped = rewritten.find(parent_id); mapped != rewritten.end()) {
        unchanged = unchanged && git_oid_equal(&mapped->second, &parent_id);
        parent_id = mapped->second;
      }
      git_commit* raw_parent = nullptr;
      check(git_commit_lookup(&raw_parent, repo_, &parent_id), "find rewritten parent");
      parents.emplace_back(raw_parent);
    }
    git_oid new_id = id;
    if (!unchanged) {
      // Raw, so a message keeps its exact bytes; one that is not UTF-8 becomes empty.
      const char* raw_message = git_commit_message_raw(commit.get());
      std::string message = raw_message && path_util::is_valid_utf8(raw_message) ? raw_message : "";
      std::vector<const git_commit*> parent_pointers;
      for (const auto& parent : parents) parent_pointers.push_back(parent.get());
      // The null reference name writes the commit without moving a branch.
      check(git_commit_create(&new_id, repo_, nullptr, git_commit_author(commit.get()),
                              git_commit_committer(commit.get()), nullptr, message.c_str(), sealed_tree.get(),
                              parent_pointers.size(), parent_pointers.data()),
            "write rewritten commit");
      ++result.rewritten;
    }
    // Unchanged commits are recorded too, mapped to themselves. The walk starts from the tip, so
    // the lookup of the tip after the loop finds an entry.
    rewritten.emplace(id, new_id);
    // Runs for unchanged commits as well, so the number of calls matches the number of commits
    // walked, not the rewritten count.
    if (on_commit_) on_commit_();
  }
  result.tip = rewritten.at(tip);
  return result;
}

// Seals a single root tree with a sealer of its own, so no cache survives the call. Keeping sealed
// blobs is off: a blob that already opens with the key is sealed again.
git_oid seal_tree(git_repository* repo, const git_tree* tree, const MasterKey& key) {
  return HistorySealer(repo, key, false).seal_tree(tree);
}

}  // namespace wren::crypto::marker
