// Rewriting a shadow repository's history with every document blob sealed. Only objects are
// written here; moving the branch onto the sealed copy is the caller's single step.
#pragma once

#include <git2.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "crypto/key.hpp"
#include "git_service/object_store.hpp"

namespace wren::crypto::marker {

// Every commit reachable from HEAD, parents before children; empty when HEAD names no commit.
std::vector<git_oid> commits_oldest_first(git_repository* repo);
// The same from a given commit.
std::vector<git_oid> commits_oldest_first(git_repository* repo, const git_oid& tip);
size_t commit_count(git_repository* repo);

// The sealed copy of one folder's history.
struct SealedHistory {
  std::optional<git_oid> tip;  // the copy of HEAD's commit; none without commits
  uint32_t rewritten = 0;      // commits that got a new id
};

// Seals trees and commits of one repository under one key, each distinct blob and tree once.
// With `keep_sealed`, a blob that already opens with the key (a version an earlier encryption
// sealed) is kept as it is, so re-enabling never seals twice. The marker file stays readable.
class HistorySealer {
 public:
  // `on_commit` is called after each commit is sealed, from the sealing thread.
  HistorySealer(git_repository* repo, const MasterKey& key, bool keep_sealed,
                std::function<void()> on_commit = {});

  git_oid seal_tree(const git_tree* tree);
  // Every commit from HEAD, oldest first, with its author, committer, times and message.
  SealedHistory seal_history();
  // The same from `tip`, which needs no reference.
  SealedHistory seal_history_from(const git_oid& tip);

 private:
  git_oid seal_blob(const git_oid& id);
  git_oid seal_subtree(const git_oid& id, bool at_root);

  git_repository* repo_;
  const MasterKey& key_;
  bool keep_sealed_;
  std::function<void()> on_commit_;
  std::map<git_oid, git_oid, git_service::OidLess> blobs_;
  std::map<git_oid, git_oid, git_service::OidLess> root_trees_;
  std::map<git_oid, git_oid, git_service::OidLess> subtrees_;
};

git_oid seal_tree(git_repository* repo, const git_tree* tree, const MasterKey& key);

}  // namespace wren::crypto::marker
