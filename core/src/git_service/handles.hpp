// Owning handles for libgit2 objects, and the "step: cause" failure texts built from its errors.
#pragma once

#include <git2.h>

#include <memory>
#include <string>
#include <string_view>

namespace wren::git_service {

template <class T, void (*Free)(T*)>
struct GitFree {
  void operator()(T* object) const { Free(object); }
};

template <class T, void (*Free)(T*)>
using GitHandle = std::unique_ptr<T, GitFree<T, Free>>;

using Repository = GitHandle<git_repository, git_repository_free>;
using Config = GitHandle<git_config, git_config_free>;
using Index = GitHandle<git_index, git_index_free>;
using Tree = GitHandle<git_tree, git_tree_free>;
using Commit = GitHandle<git_commit, git_commit_free>;
using Object = GitHandle<git_object, git_object_free>;
using Reference = GitHandle<git_reference, git_reference_free>;
using Signature = GitHandle<git_signature, git_signature_free>;
using TreeBuilder = GitHandle<git_treebuilder, git_treebuilder_free>;
using Blob = GitHandle<git_blob, git_blob_free>;
using Diff = GitHandle<git_diff, git_diff_free>;
using RevWalk = GitHandle<git_revwalk, git_revwalk_free>;
using Odb = GitHandle<git_odb, git_odb_free>;
using PackBuilder = GitHandle<git_packbuilder, git_packbuilder_free>;
using ReferenceIterator = GitHandle<git_reference_iterator, git_reference_iterator_free>;

// Starts libgit2 once per process; it stays up until the process ends.
void ensure_libgit2();

// libgit2's message for the last failure on this thread.
std::string last_git_error();

// Throws WrenError::generic("<step>: <libgit2 message>") when `rc` is negative.
void check(int rc, std::string_view step);
[[noreturn]] void fail(std::string_view step);

// 40 lower-case hex digits.
std::string oid_hex(const git_oid& oid);

// The commit HEAD peels to, and its tree; null when either cannot be had.
Commit head_commit(git_repository* repo);
Tree head_tree(git_repository* repo);

}  // namespace wren::git_service
