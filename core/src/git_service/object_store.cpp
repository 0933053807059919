/*
 * Shrinks a repository's object storage to a single pack of what its references reach. New objects
 * can first be diverted to memory; then the reference targets are collected, the pack is written
 * from them, and keep_only deletes the other packs and the loose objects. The order matters, since
 * keep_only trusts the ReachablePack it is given and must not run before that pack is committed to
 * disk. The steps share the repository's own object database, which is refreshed whenever the
 * files under it change.
 */
#include "git_service/object_store.hpp"

#include <git2/indexer.h>
#include <git2/sys/mempack.h>
#include <git2/sys/odb_backend.h>

#include <cctype>
#include <filesystem>
#include <memory>

#include "error.hpp"
#include "git_service/handles.hpp"

namespace wren::git_service {
namespace fs = std::filesystem;
namespace {

// Above the loose and pack backends, so writes land here.
constexpr int MEMORY_PRIORITY = 1000;

// libgit2 hands out the repository's own database with one more reference, so a backend added or a
// refresh made through this handle affects the repository itself.
Odb repository_odb(git_repository* repo) {
  git_odb* raw = nullptr;
  check(git_repository_odb(&raw, repo), "odb");
  return Odb(raw);
}

// The common directory is used because a linked worktree keeps its objects there and not in its
// own git directory.
fs::path objects_dir(git_repository* repo) { return fs::path(git_repository_commondir(repo)) / "objects"; }

// Loose objects sit in folders named by the first two hex digits of their id: "3f" matches, "pack"
// and "info" do not. The casts are needed because isxdigit is undefined for negative char values.
bool is_fan_out_dir(const std::string& name) {
  return name.size() == 2 && std::isxdigit(static_cast<unsigned char>(name[0])) &&
         std::isxdigit(static_cast<unsigned char>(name[1]));
}

void remove_or_throw(const fs::path& path) {
  std::error_code error;
  // remove_all does not report a missing path as an error, so callers may name files that were
  // never created.
  fs::remove_all(path, error);
  if (error) throw WrenError::io(error);
}

// A zero id stands for "no commit" in a reflog, as when a reference is created, so it never makes
// an entry stale.
bool names_kept(const git_oid* id, const OidSet& kept) { return git_oid_is_zero(id) || kept.count(*id) > 0; }

void drop_reflog_entries_outside(git_repository* repo, const char* name, const OidSet& kept) {
  git_reflog* raw = nullptr;
  if (git_reflog_read(&raw, repo, name) < 0) return;  // no log, nothing names anything
  std::unique_ptr<git_reflog, decltype(&git_reflog_free)> reflog(raw, git_reflog_free);
  bool changed = false;
  // Runs from the highest index down, because dropping an entry shifts the ones above it and would
  // make an upward loop skip some.
  for (size_t i = git_reflog_entrycount(reflog.get()); i-- > 0;) {
    const git_reflog_entry* entry = git_reflog_entry_byindex(reflog.get(), i);
    if (names_kept(git_reflog_entry_id_old(entry), kept) && names_kept(git_reflog_entry_id_new(entry), kept)) {
      continue;
    }
    // The 0 leaves the neighbouring entries' ids as they are. The drop affects only the loaded log
    // until git_reflog_write below.
    check(git_reflog_drop(reflog.get(), i, 0), "reflog drop");
    changed = true;
  }
  if (changed) check(git_reflog_write(reflog.get()), "reflog write");
}

}  // namespace

void write_objects_to_memory(git_repository* repo) {
  git_odb_backend* backend = nullptr;
  check(git_mempack_new(&backend), "mempack");
  Odb odb = repository_odb(repo);
  // Once added, the backend belongs to the database. If adding fails it is still owned here and
  // has to be freed by hand.
  if (git_odb_add_backend(odb.get(), backend, MEMORY_PRIORITY) < 0) {
    backend->free(backend);
    fail("mempack");
  }
}

ReferenceTargets reference_targets(git_repository* repo, const std::set<std::string>& skip_refs) {
  ReferenceTargets targets;
  git_reference_iterator* raw_iterator = nullptr;
  check(git_reference_iterator_new(&raw_iterator, repo), "references");
  ReferenceIterator iterator(raw_iterator);
  Odb odb = repository_odb(repo);
  git_reference* raw = nullptr;
  int rc = 0;
  while ((rc = git_reference_next(&raw, iterator.get())) == 0) {
    Reference ref(raw);
    // A symbolic reference holds a name and not an id; the reference it names is visited in its
    // own right.
    if (git_reference_type(ref.get()) != GIT_REFERENCE_DIRECT || skip_refs.count(git_reference_name(ref.get()))) {
      continue;
    }
    const git_oid* target = git_reference_target(ref.get());
    git_object_t type = GIT_OBJECT_INVALID;
    size_t size = 0;
    // Reading the header gives the type without loading the content. Annotated tags are objects of
    // their own and so land in `others`.
    if (git_odb_read_header(&size, &type, odb.get(), target) < 0) continue;  // a dangling ref names nothing
    (type == GIT_OBJECT_COMMIT ? targets.commits : targets.others).push_back(*target);
  }
  if (rc != GIT_ITEROVER) check(rc, "references");
  return targets;
}

ReachablePack write_reachable_pack(git_repository* repo, const ReferenceTargets& targets) {
  ReachablePack pack;
  // With no targets the name stays empty, which makes keep_only remove every pack.
  if (targets.commits.empty() && targets.others.empty()) return pack;
  auto walk_from_targets = [&] {
    git_revwalk* raw = nullptr;
    check(git_revwalk_new(&raw, repo), "revwalk");
    RevWalk walk(raw);
    for (const git_oid& commit : targets.commits) check(git_revwalk_push(walk.get(), &commit), "revwalk push");
    return walk;
  };
  {
    // A revision walk is used up by iterating, so this one only collects the commit ids and a
    // second one feeds the pack builder.
    RevWalk walk = walk_from_targets();
    git_oid id;
    while (git_revwalk_next(&id, walk.get()) == 0) pack.commits.insert(id);
  }
  git_packbuilder* raw_builder = nullptr;
  check(git_packbuilder_new(&raw_builder, repo), "packbuilder");
  PackBuilder builder(raw_builder);
  RevWalk walk = walk_from_targets();
  // Inserting a walk brings in each commit's trees and blobs as well. The recursive insert after
  // it does the same for what a tag or tree points to.
  check(git_packbuilder_insert_walk(builder.get(), walk.get()), "pack insert");
  for (const git_oid& other : targets.others) check(git_packbuilder_insert_recur(builder.get(), &other, nullptr), "pack insert");
  // Built in memory and indexed in one append: fed object by object, the indexer maps and
  // unmaps the pack file for each one, which costs more than the rest of the rewrite.
  git_buf bytes = GIT_BUF_INIT;
  int built = git_packbuilder_write_buf(&bytes, builder.get());
  // The guard takes the buffer before the result is checked, so it is released even if the check
  // throws.
  std::unique_ptr<git_buf, decltype(&git_buf_dispose)> owned_bytes(&bytes, git_buf_dispose);
  check(built, "pack write");
  Odb odb = repository_odb(repo);
  fs::path pack_dir = objects_dir(repo) / "pack";
  git_indexer* raw_indexer = nullptr;
  check(git_indexer_new(&raw_indexer, pack_dir.c_str(), 0, odb.get(), nullptr), "pack write");
  std::unique_ptr<git_indexer, decltype(&git_indexer_free)> indexer(raw_indexer, git_indexer_free);
  git_indexer_progress progress{};
  check(git_indexer_append(indexer.get(), bytes.ptr, bytes.size, &progress), "pack write");
  // Only this step writes the index and gives the pack its final name, so the name is read
  // afterwards.
  check(git_indexer_commit(indexer.get(), &progress), "pack write");
  pack.name = git_indexer_name(indexer.get());
  check(git_odb_refresh(odb.get()), "odb refresh");
  return pack;
}

void keep_only(git_repository* repo, const ReachablePack& pack) {
  // HEAD has a log of its own but does not appear in the reference list, so it is handled
  // separately. Logs are trimmed before any object is deleted, so that no entry is left naming a
  // deleted commit.
  drop_reflog_entries_outside(repo, "HEAD", pack.commits);
  git_strarray names{};
  check(git_reference_list(&names, repo), "references");
  for (size_t i = 0; i < names.count; ++i) drop_reflog_entries_outside(repo, names.strings[i], pack.commits);
  git_strarray_dispose(&names);

  const fs::path objects = objects_dir(repo);
  // The closing dot limits the match to this pack's own files, such as its .pack and .idx, and
  // excludes a longer name that starts the same way.
  const std::string kept_prefix = pack.name.empty() ? std::string() : "pack-" + pack.name + ".";
  std::error_code error;
  for (fs::directory_iterator entry(objects, error), end; !error && entry != end; entry.increment(error)) {
    // Loose copies of reachable objects go too, since the pack already holds them.
    if (is_fan_out_dir(entry->path().filename().string())) remove_or_throw(entry->path());
  }
  if (error) throw WrenError::io(error);
  for (fs::directory_iterator entry(objects / "pack", error), end; !error && entry != end; entry.increment(error)) {
    std::string name = entry->path().filename().string();
    if (kept_prefix.empty() || name.rfind(kept_prefix, 0) != 0) remove_or_throw(entry->path());
  }
  // A missing pack folder just means there was nothing to remove.
  if (error && error != std::errc::no_such_file_or_directory) throw WrenError::io(error);
  // Indexes over objects that are gone would point git's tools at them.
  for (const char* derived : {"info/commit-graph", "info/commit-graphs", "info/packs"}) remove_or_throw(objects / derived);
  Odb odb = repository_odb(repo);
  check(git_odb_refresh(odb.get()), "odb refresh");
}

}  // namespace wren::git_service
