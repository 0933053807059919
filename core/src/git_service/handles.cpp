#include "git_service/handles.hpp"

#include <malloc.h>

#include <mutex>

#include "error.hpp"
#include "git_service/socket_stream.hpp"

namespace wren::git_service {

void ensure_libgit2() {
  static std::once_flag once;
  std::call_once(once, [] {
    git_libgit2_init();
    // Trees here are built from entries just read from other trees or just written; checking
    // each entry's object again would open every blob of the folder on every save.
    git_libgit2_opts(GIT_OPT_ENABLE_STRICT_OBJECT_CREATION, 0);
    // A folder of many notes has a large root tree; a save reads it several times, so keep
    // trees of any size in the per-repository object cache.
    git_libgit2_opts(GIT_OPT_SET_CACHE_OBJECT_LIMIT, GIT_OBJECT_TREE, static_cast<size_t>(16) << 20);
    // Each save allocates and frees a few hundred kilobytes (index, trees, zlib state). With
    // glibc's default 128 KB trim threshold the heap shrinks after every save and faults back
    // in on the next, which costs more than the commit itself.
    mallopt(M_TRIM_THRESHOLD, 16 << 20);
    // Fixing the trim threshold also stops glibc raising its mmap threshold as large blocks come
    // and go, so every block over 128 KB (a note's text, each copy of it) would be mapped and
    // unmapped on each use and fault in page by page again. Serve them from the heap kept above.
    mallopt(M_MMAP_THRESHOLD, 16 << 20);
    install_socket_stream();
  });
}

std::string last_git_error() {
  const git_error* error = git_error_last();
  if (error && error->message) return error->message;
  return "unknown error";
}

void fail(std::string_view step) {
  throw WrenError::generic(std::string(step) + ": " + last_git_error());
}

void check(int rc, std::string_view step) {
  if (rc < 0) fail(step);
}

std::string oid_hex(const git_oid& oid) {
  char text[GIT_OID_HEXSZ + 1];
  git_oid_tostr(text, sizeof text, &oid);
  return text;
}

Commit head_commit(git_repository* repo) {
  git_reference* head = nullptr;
  if (git_repository_head(&head, repo) < 0) return nullptr;
  Reference owned(head);
  git_object* peeled = nullptr;
  if (git_reference_peel(&peeled, owned.get(), GIT_OBJECT_COMMIT) < 0) return nullptr;
  return Commit(reinterpret_cast<git_commit*>(peeled));
}

Tree head_tree(git_repository* repo) {
  Commit commit = head_commit(repo);
  if (!commit) return nullptr;
  git_tree* tree = nullptr;
  if (git_commit_tree(&tree, commit.get()) < 0) return nullptr;
  return Tree(tree);
}

}  // namespace wren::git_service
