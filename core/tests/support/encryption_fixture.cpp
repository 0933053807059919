/*
 * Reads a folder's git history into plain values and checks a sealed history against the one read
 * before. A test takes the stored versions first, lets the workspace be encrypted, then hands them
 * to the comparison, which reads the history again. Commits are read through libgit2, while
 * repository state, raw objects and the integrity check come from the git command, so the result
 * is also judged by a second implementation.
 */
#include "encryption_fixture.hpp"

#include <gtest/gtest.h>

#include "crypto/blob.hpp"
#include "git_fixture.hpp"
#include "git_service/handles.hpp"
#include "git_service/marker.hpp"
#include "git_service/seal_history.hpp"

namespace wren::testing {
namespace fs = std::filesystem;
using namespace git_service;

namespace {

std::string blob_text(git_repository* repo, const git_oid* id) {
  git_blob* raw = nullptr;
  check(git_blob_lookup(&raw, repo, id), "blob");
  Blob blob(raw);
  // The size is passed along because sealed bytes may contain zeros, which would end a C string
  // early.
  return std::string(static_cast<const char*>(git_blob_rawcontent(blob.get())),
                     static_cast<size_t>(git_blob_rawsize(blob.get())));
}

}  // namespace

std::vector<StoredVersion> stored_history(const fs::path& shadow_dir) {
  git_repository* raw_repo = nullptr;
  check(git_repository_open(&raw_repo, shadow_dir.c_str()), "open");
  Repository repo(raw_repo);
  std::vector<StoredVersion> versions;
  // Oldest first keeps the index of an old commit unchanged when later ones are added, which the
  // comparison relies on.
  for (const git_oid& id : crypto::marker::commits_oldest_first(repo.get())) {
    git_commit* raw = nullptr;
    check(git_commit_lookup(&raw, repo.get(), &id), "commit");
    Commit commit(raw);
    StoredVersion version;
    version.id = oid_hex(id);
    version.message = git_commit_message_raw(commit.get());
    // Both signatures belong to the commit object, so their text is copied while it is still
    // alive.
    const git_signature* author = git_commit_author(commit.get());
    const git_signature* committer = git_commit_committer(commit.get());
    version.author = std::string(author->name) + " <" + author->email + ">";
    version.committer = std::string(committer->name) + " <" + committer->email + ">";
    version.author_time = author->when.time;
    version.committer_time = committer->when.time;
    for (unsigned i = 0; i < git_commit_parentcount(commit.get()); ++i) {
      version.parents.push_back(oid_hex(*git_commit_parent_id(commit.get(), i)));
    }
    git_tree* raw_tree = nullptr;
    check(git_commit_tree(&raw_tree, commit.get()), "tree");
    Tree tree(raw_tree);
    // Only the top level of the tree is read. An entry for a subfolder would make the blob lookup
    // fail.
    for (size_t i = 0; i < git_tree_entrycount(tree.get()); ++i) {
      const git_tree_entry* entry = git_tree_entry_byindex(tree.get(), i);
      version.files[git_tree_entry_name(entry)] = blob_text(repo.get(), git_tree_entry_id(entry));
    }
    versions.push_back(std::move(version));
  }
  return versions;
}

std::string repository_state(const fs::path& shadow_dir) {
  std::string state;
  // The last command lists objects that no reference reaches as well, so even an orphaned write
  // changes the state. The quiet flags suit a HEAD that is detached or has no commit yet.
  for (const char* args : {"for-each-ref", "symbolic-ref -q HEAD", "rev-parse -q --verify HEAD", "reflog show --all",
                           "cat-file --batch-all-objects --batch-check"}) {
    state += git(shadow_dir, args).out;
  }
  return state;
}

std::string inflated_objects(const fs::path& shadow_dir) {
  return git(shadow_dir, "cat-file --batch-all-objects --batch").out;
}

void EncryptionFixture::expect_sealed_copy(const std::vector<StoredVersion>& before, const fs::path& shadow_dir,
                                           const crypto::MasterKey& key) const {
  std::vector<StoredVersion> after = stored_history(shadow_dir);
  // Three old commits must give five: 0 to 2 are the sealed copies, 3 and 4 the markers. An
  // assertion that fails here leaves only this function, and the caller goes on. Ids are not
  // compared, since sealed contents give every rewritten commit a new one.
  ASSERT_EQ(after.size(), before.size() + 2);
  for (size_t i = 0; i < before.size(); ++i) {
    const StoredVersion& old_version = before[i];
    const StoredVersion& sealed = after[i];
    EXPECT_EQ(sealed.message, old_version.message);
    EXPECT_EQ(sealed.author, old_version.author);
    EXPECT_EQ(sealed.committer, old_version.committer);
    EXPECT_EQ(sealed.author_time, old_version.author_time);
    EXPECT_EQ(sealed.committer_time, old_version.committer_time);
    ASSERT_EQ(sealed.files.size(), old_version.files.size());
    for (const auto& [name, bytes] : old_version.files) {
      // With equal counts, finding each old name proves that the set of names is the same; a
      // missing one throws.
      const std::string& stored = sealed.files.at(name);
      EXPECT_EQ(stored.size(), bytes.size() + crypto::blob::OVERHEAD) << name;
      EXPECT_EQ(crypto::blob::open(stored, key), bytes) << name;
    }
  }
  const StoredVersion& first = after[after.size() - 2];
  const StoredVersion& second = after.back();
  EXPECT_EQ(first.message, "Enable workspace encryption");
  EXPECT_EQ(second.message, "Enable workspace encryption");
  // A commit's id depends on its contents, so a marker cannot name its own commit. The second
  // commit exists to record the id of the first.
  EXPECT_EQ(second.parents, std::vector<std::string>{first.id});
  auto marker = crypto::marker::marker_from_bytes(second.files.at(".wren-encryption"));
  EXPECT_EQ(marker.encrypted_from_commit, first.id);
  EXPECT_EQ(marker.key_id, key.key_id());
  EXPECT_TRUE(marker.history_sealed);
  EXPECT_EQ(trimmed(git(shadow_dir, "rev-parse HEAD").out), second.id);
  // Dangling objects are not reported in the check; the second run happens only to explain a
  // failure.
  EXPECT_EQ(git(shadow_dir, "fsck --strict --no-dangling").status, 0) << git(shadow_dir, "fsck --strict").out;
}

}  // namespace wren::testing
