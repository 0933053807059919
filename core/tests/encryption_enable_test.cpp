// Enabling and disabling encryption for a whole workspace: the two-step enabling, one key per
// workspace, folders added later, re-enabling, and nothing readable left behind.
#include <gtest/gtest.h>

#include "crypto/blob.hpp"
#include "encryption_fixture.hpp"
#include "error.hpp"
#include "git_service/marker.hpp"

namespace wren::git_service {
namespace {
namespace fs = std::filesystem;
namespace marker = crypto::marker;
using wren::testing::generic_message;
using wren::testing::git;
using wren::testing::repository_state;
using wren::testing::inflated_objects;
using wren::testing::stored_history;
using wren::testing::trimmed;

// The one message expected for a wrong key, whether it is given to enabling, disabling or a save.
constexpr std::string_view WRONG_KEY = "This is not the encryption key for this workspace";
using testing::NO_KEY;

// Each folder of the workspace has a shadow repository of its own, so one action on the workspace
// touches several histories. The tests compare these repositories before and after a call, and
// search their objects for the "secret-" texts that the notes are filled with.
class EncryptionEnableTest : public wren::testing::EncryptionFixture {
 protected:
  // The root and two subfolders; "a" has a renamed and a deleted note.
  void fill_workspace() {
    save("top.md", "secret-top-1\n");
    save("top.md", "secret-top-2\n");
    save("a/one.md", "secret-one\n");
    save("a/gone.md", "secret-gone\n");
    // The rename and the removal are done on disk first and then recorded by one commit, so
    // together they add a single version to "a".
    fs::rename(root / "a" / "one.md", root / "a" / "renamed.md");
    Repository repo = service.open_shadow_repo(root / "a");
    fs::remove(root / "a" / "gone.md");
    service.commit_all(repo.get(), "Renamed and deleted", nullptr, root);
    save("b/two.md", "secret-two-1\n");
    save("b/two.md", "secret-two-2\n");
  }
  std::vector<std::string> folders() const { return {"", "a", "b"}; }
  // Joins the state of the folders that exist, so a test may use it with only some of them. Two
  // equal results mean that a call in between changed none of these repositories.
  std::string states() const {
    std::string all;
    for (const auto& folder : folders()) {
      if (fs::exists(folder_path(folder))) all += repository_state(shadow(folder));
    }
    return all;
  }
  // A null key reads as someone without the key would: plain versions open, sealed ones throw.
  std::string read(const std::string& relative, const std::string& commit, const crypto::MasterKey* with) const {
    return service.get_file_content_at_commit(path(relative), commit, with);
  }

  // A valid key that is not the one enable_encryption returned, so a refusal comes from the
  // mismatch and not from a malformed key.
  crypto::MasterKey other_key = crypto::MasterKey::generate();
};

TEST_F(EncryptionEnableTest, SealsEveryFolderAndLeavesNothingReadable) {
  fill_workspace();
  // Taken before the sealing, which replaces the commits: afterwards neither the old ids nor the
  // plain bytes could be read back for the comparison.
  std::map<std::string, std::vector<wren::testing::StoredVersion>> before;
  for (const auto& folder : folders()) before[folder] = stored_history(shadow(folder));
  std::string untouched = states();

  crypto::MasterKey key = service.enable_encryption(root.string());
  EXPECT_EQ(states(), untouched);  // the key alone writes nothing
  EXPECT_EQ(service.encryption_status(root.string()), WorkspaceCryptoStatus{});

  service.confirm_encryption(root.string(), key);
  for (const auto& folder : folders()) {
    SCOPED_TRACE(folder);
    expect_sealed_copy(before[folder], shadow(folder), key);
    // Git stores its objects compressed, so a search of the raw files would miss readable text;
    // the objects are inflated first.
    std::string objects = inflated_objects(shadow(folder));
    EXPECT_EQ(objects.find("secret-"), std::string::npos);
    // The old tip has to be gone from the reflog too, as an entry there would keep naming the
    // unsealed history.
    EXPECT_EQ(git(shadow(folder), "reflog show --format=%H").out.find(before[folder].back().id), std::string::npos);
  }
  EXPECT_EQ(service.encryption_status(root.string()), (WorkspaceCryptoStatus{true, key.key_id()}));
  EXPECT_EQ(generic_message([&] { service.enable_encryption(root.string()); }),
            "This workspace already has encryption enabled");

  // Every version opens with the key, the deleted note's too.
  const auto& a = stored_history(shadow("a"));
  EXPECT_EQ(crypto::blob::open(a[1].files.at("gone.md"), key), "secret-gone\n");
  EXPECT_EQ(read("a/renamed.md", a[2].id, &key), "secret-one\n");
  EXPECT_EQ(generic_message([&] { read("a/renamed.md", a[2].id, nullptr); }),
            "This content is encrypted and no key was provided");

  // A second run changes nothing.
  std::string done = states();
  service.confirm_encryption(root.string(), key);
  EXPECT_EQ(states(), done);
}

TEST_F(EncryptionEnableTest, ReportsEachVersionAsItIsSealed) {
  fill_workspace();
  crypto::MasterKey key = service.enable_encryption(root.string());
  // Read before the run, because afterwards no version is left to reseal.
  const uint32_t total = service.encryption_preflight(root.string()).versions_to_reseal;
  ASSERT_GT(total, 0u);
  std::vector<SealingProgress> heard;
  service.confirm_encryption(root.string(), key, [&](const SealingProgress& p) { heard.push_back(p); });
  ASSERT_EQ(heard.size(), total);
  // Progress counts from 1 over the whole workspace, not per folder: the seven versions here are
  // reported as 1 of 7 up to 7 of 7, with none skipped or repeated.
  for (uint32_t i = 0; i < total; ++i) EXPECT_EQ(heard[i], (SealingProgress{i + 1, total}));

  // A rerun has nothing left in the clear, so it reports nothing.
  heard.clear();
  service.confirm_encryption(root.string(), key, [&](const SealingProgress& p) { heard.push_back(p); });
  EXPECT_TRUE(heard.empty());
}

// Saves go on while the sealing runs: one into a folder that had no history when the run began
// is sealed by the same run, and the total grows with the versions saved meanwhile.
TEST_F(EncryptionEnableTest, AFolderFirstSavedDuringTheRunIsSealedByIt) {
  fill_workspace();
  crypto::MasterKey key = service.enable_encryption(root.string());
  bool saved = false;
  SealingProgress last;
  // The save happens inside the callback, while confirm_encryption is still on the stack, so the
  // service has to accept a save in the middle of its own run. The flag limits it to the first
  // report.
  service.confirm_encryption(root.string(), key, [&](const SealingProgress& p) {
    last = p;
    if (saved) return;
    saved = true;
    save("late/new.md", "secret-late\n", &key);
  });
  // Holds only if the late version is counted in both numbers; a total fixed at the start would no
  // longer fit the last report.
  EXPECT_EQ(last.sealed, last.total);
  EXPECT_EQ(inflated_objects(shadow("late")).find("secret-"), std::string::npos);
  EXPECT_EQ(service.encryption_status(root.string()), (WorkspaceCryptoStatus{true, key.key_id()}));
  EXPECT_EQ(crypto::blob::open(stored_history(shadow("late")).back().files.at("new.md"), key), "secret-late\n");
}

TEST_F(EncryptionEnableTest, AnotherKeyWritesNothing) {
  fill_workspace();
  crypto::MasterKey key = service.enable_encryption(root.string());
  // Partly encrypted: one folder sealed under the key, as a run cut short would leave it.
  {
    Repository repo = service.open_shadow_repo(root / "a");
    marker::write_enable_marker(repo.get(), key, true);
  }
  // The first round meets the partly encrypted workspace, and the confirm at its end makes the
  // second round meet a fully encrypted one. The state is read anew in each round because that
  // confirm changes it.
  for (int round = 0; round < 2; ++round) {
    std::string written = states();
    EXPECT_EQ(generic_message([&] { service.confirm_encryption(root.string(), other_key); }), WRONG_KEY);
    EXPECT_EQ(generic_message([&] { service.disable_encryption(root.string(), other_key); }), WRONG_KEY);
    EXPECT_EQ(generic_message([&] { save("a/renamed.md", "new\n", &other_key); }), WRONG_KEY);
    EXPECT_EQ(states(), written);
    service.confirm_encryption(root.string(), key);  // then fully encrypted
  }
  EXPECT_EQ(generic_message([&] { service.enable_encryption(root.string()); }),
            "This workspace already has encryption enabled");
}

TEST_F(EncryptionEnableTest, DisablingChecksEveryFolderFirst) {
  fill_workspace();
  crypto::MasterKey key = service.enable_encryption(root.string());
  service.confirm_encryption(root.string(), key);
  // A folder marked under another key, as another program might leave it: the root and "a",
  // disabled before "b" otherwise, stay as they are.
  {
    Repository repo = service.open_shadow_repo(root / "b");
    // The folder already carries the workspace's marker, so it is disabled first and then enabled
    // under the other key. Reading the marker without a check is fine here, as the confirm above
    // has just written it.
    marker::write_disable_marker(repo.get(), *marker::read_marker(repo.get()));
    marker::write_enable_marker(repo.get(), other_key, true);
  }
  std::string written = states();
  // The key given is the workspace's own, and is still refused because "b" does not carry it.
  EXPECT_EQ(generic_message([&] { service.disable_encryption(root.string(), key); }), WRONG_KEY);
  EXPECT_EQ(states(), written);
}

TEST_F(EncryptionEnableTest, AddedFoldersStartSealed) {
  save("top.md", "top\n");
  crypto::MasterKey key = service.enable_encryption(root.string());
  service.confirm_encryption(root.string(), key);

  // Without the key the first save in a new folder is refused and nothing is committed.
  write("fresh/new.md", "secret-new\n");
  // The file is already on disk, so the refusal concerns only the commit, which would store it in
  // the clear.
  EXPECT_EQ(generic_message([&] { service.commit_file(path("fresh/new.md"), "Auto-save", nullptr, root.string()); }),
            NO_KEY);
  // rev-parse fails as long as HEAD names a branch without commits. It is checked after each
  // refusal, as even a lone marker commit would make it succeed.
  EXPECT_NE(git(shadow("fresh"), "rev-parse -q --verify HEAD").status, 0);
  EXPECT_EQ(generic_message([&] { save("fresh/new.md", "secret-new\n", &other_key); }), WRONG_KEY);
  EXPECT_NE(git(shadow("fresh"), "rev-parse -q --verify HEAD").status, 0);

  std::string first = save("fresh/new.md", "secret-new\n", &key);
  EXPECT_EQ(read("fresh/new.md", first, &key), "secret-new\n");
  EXPECT_EQ(inflated_objects(shadow("fresh")).find("secret-new"), std::string::npos);
  auto history = stored_history(shadow("fresh"));
  // The markers come before the note, so no version of it precedes the encryption: two marker
  // commits and one save make three.
  ASSERT_EQ(history.size(), 3u);  // the two marker commits come first
  EXPECT_EQ(history[0].message, "Enable workspace encryption");
}

TEST_F(EncryptionEnableTest, AFolderWithPlainHistoryIsSealedAtItsNextSave) {
  save("top.md", "top\n");
  save("late/old.md", "secret-old\n");
  // Enabled while "late" was not yet part of the workspace (its folder was hidden).
  fs::rename(root / "late", root / ".late");
  crypto::MasterKey key = service.enable_encryption(root.string());
  service.confirm_encryption(root.string(), key);
  fs::rename(root / ".late", root / "late");
  // Read after the confirm, so this is the plain history that the run passed over while the folder
  // was hidden.
  auto before = stored_history(shadow("late"));
  save("late/old.md", "secret-newer\n", &key);
  auto after = stored_history(shadow("late"));
  // The old versions are replaced one for one; what is added is two marker commits and the new
  // save. after[0] is therefore still the version with the old text, now sealed.
  ASSERT_EQ(after.size(), before.size() + 3);
  EXPECT_EQ(crypto::blob::open(after[0].files.at("old.md"), key), "secret-old\n");
  EXPECT_EQ(inflated_objects(shadow("late")).find("secret-old"), std::string::npos);
}

TEST_F(EncryptionEnableTest, AnEmptyWorkspaceIsMarkedAtItsRoot) {
  // There is no history to seal here, but the workspace still has to remember its key, so that the
  // first save can be held to it.
  crypto::MasterKey key = service.enable_encryption(root.string());
  service.confirm_encryption(root.string(), key);
  EXPECT_EQ(service.encryption_status(root.string()), (WorkspaceCryptoStatus{true, key.key_id()}));
  std::string first = save("first.md", "secret-first\n", &key);
  EXPECT_EQ(read("first.md", first, &key), "secret-first\n");
  EXPECT_EQ(inflated_objects(shadow()).find("secret-first"), std::string::npos);
}

// The note passes through four spans: plain, sealed, plain again and sealed again. Enabling for
// the second time has to seal the plain versions and leave alone those that are sealed already.
TEST_F(EncryptionEnableTest, ReEnablingKeepsTheEarlierSpan) {
  save("n.md", "secret-before\n");
  crypto::MasterKey key = service.enable_encryption(root.string());
  service.confirm_encryption(root.string(), key);
  std::string old_span = save("n.md", "secret-old-span\n", &key);
  service.disable_encryption(root.string(), key);
  std::string middle = save("n.md", "secret-middle\n");
  // Reads the blob straight from git, past the service, to show that it is stored in the clear.
  EXPECT_EQ(git(shadow(), "cat-file blob " + middle + ":n.md").out, "secret-middle\n");

  // No new key is handed out, since the versions of the earlier span open only with the old one.
  // The caller goes straight to confirm_encryption with that key.
  EXPECT_EQ(generic_message([&] { service.enable_encryption(root.string()); }),
            "This workspace was encrypted before. Enter its recovery code to turn encryption on again.");
  std::string disabled = states();
  EXPECT_EQ(generic_message([&] { service.confirm_encryption(root.string(), other_key); }), WRONG_KEY);
  EXPECT_EQ(states(), disabled);

  service.confirm_encryption(root.string(), key);
  std::string new_span = save("n.md", "secret-new-span\n", &key);
  auto history = stored_history(shadow());
  // Commits inside the earlier span keep their ids: nothing there was sealed twice.
  EXPECT_NE(std::find_if(history.begin(), history.end(), [&](const auto& v) { return v.id == old_span; }),
            history.end());
  // The local may share its name with the namespace alias: before "::" the compiler looks only for
  // namespaces and types.
  auto marker = marker::read_marker(service.open_shadow_repo(root).get());
  ASSERT_TRUE(marker);
  EXPECT_TRUE(marker->history_sealed);
  std::vector<std::string> texts;
  for (const auto& version : history) {
    // Marker commits carry other messages, so this leaves just the four saves, oldest first. One
    // key reads them all, which is why both enablings have to use the same one.
    if (version.message == "Auto-save") texts.push_back(read("n.md", version.id, &key));
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"secret-before\n", "secret-old-span\n", "secret-middle\n",
                                             "secret-new-span\n"}));
  EXPECT_EQ(inflated_objects(shadow()).find("secret-middle"), std::string::npos);
  // Rewriting replaces commits and drops objects, so git itself confirms that nothing still in use
  // is missing or malformed.
  EXPECT_EQ(git(shadow(), "fsck --strict --no-dangling").status, 0);
}

TEST_F(EncryptionEnableTest, DisablingMarksEachFolderTwiceAndLaterSavesArePlain) {
  // Never encrypted: nothing is committed.
  save("n.md", "one\n");
  save("a/m.md", "two\n");
  std::string plain = states();
  // With no marker there is nothing to compare a key with, so even an unrelated key returns
  // without an error.
  service.disable_encryption(root.string(), other_key);
  EXPECT_EQ(states(), plain);

  crypto::MasterKey key = service.enable_encryption(root.string());
  service.confirm_encryption(root.string(), key);
  std::string sealed = save("a/m.md", "sealed\n", &key);
  std::map<std::string, size_t> counts;
  // Counted after the sealed save, so that the two commits added below come from the disabling
  // alone.
  for (const auto& folder : {"", "a"}) counts[folder] = stored_history(shadow(folder)).size();
  service.disable_encryption(root.string(), key);
  for (const auto& folder : {"", "a"}) {
    auto history = stored_history(shadow(folder));
    ASSERT_EQ(history.size(), counts[folder] + 2);
    EXPECT_EQ(history.back().message, "Disable workspace encryption");
    EXPECT_EQ(history[history.size() - 2].message, "Disable workspace encryption");
  }
  EXPECT_EQ(service.encryption_status(root.string()), WorkspaceCryptoStatus{});
  std::string later = save("a/m.md", "plain again\n");
  EXPECT_EQ(git(shadow("a"), "cat-file blob " + later + ":m.md").out, "plain again\n");
  // Disabling does not rewrite history: the version saved under encryption stays sealed and still
  // needs its key, while the one after it opens without any.
  EXPECT_EQ(read("a/m.md", sealed, &key), "sealed\n");
  EXPECT_EQ(read("a/m.md", later, nullptr), "plain again\n");
}

TEST_F(EncryptionEnableTest, PreflightCountsVersionsAndPushedHistory) {
  EXPECT_EQ(service.encryption_preflight(root.string()), EncryptionPreflight{});
  fill_workspace();
  // Two versions in the root, three in "a" and two in "b". In "a" the two saves count one each,
  // and the rename with the removal counts as one more.
  EXPECT_EQ(service.encryption_preflight(root.string()), (EncryptionPreflight{2 + 3 + 2, false}));

  // A remote-tracking ref alone, or a remote alone, is not a pushed history.
  std::string pushed = head("b");
  // Writes the ref directly, so the repository looks as if it had been pushed without any network
  // access.
  git(shadow("b"), "update-ref refs/remotes/wren/b " + pushed);
  EXPECT_FALSE(service.encryption_preflight(root.string()).already_pushed);
  // The remote is in the root's repository and the ref in that of "b", so the two signs are put
  // together across the workspace and need not be in the same folder.
  git(shadow(), "remote add origin https://example.org/you/notes.git");
  EXPECT_TRUE(service.encryption_preflight(root.string()).already_pushed);
  git(shadow("b"), "update-ref -d refs/remotes/wren/b");
  EXPECT_FALSE(service.encryption_preflight(root.string()).already_pushed);

  // Sealing leaves the remote-tracking ref and what it names; the rest goes.
  git(shadow("b"), "update-ref refs/remotes/wren/b " + pushed);
  crypto::MasterKey key = service.enable_encryption(root.string());
  service.confirm_encryption(root.string(), key);
  EXPECT_EQ(trimmed(git(shadow("b"), "rev-parse refs/remotes/wren/b").out), pushed);
  // The old commit stays readable because the ref holds it. "a" has no such ref, so its plain
  // objects are gone after the same run.
  EXPECT_EQ(git(shadow("b"), "cat-file -p " + pushed + ":two.md").out, "secret-two-2\n");
  EXPECT_EQ(inflated_objects(shadow("a")).find("secret-one"), std::string::npos);
  EXPECT_EQ(git(shadow("b"), "fsck --strict --no-dangling").status, 0);
}

TEST_F(EncryptionEnableTest, ADetachedHeadIsRefusedBeforeAnyChange) {
  fill_workspace();
  // Without --no-deref git would move the branch that HEAD names; with it the commit id goes into
  // HEAD itself, which detaches it.
  git(shadow("b"), "update-ref --no-deref HEAD " + head("b"));
  std::string written = states();
  crypto::MasterKey key = service.enable_encryption(root.string());
  // Only "b" is detached, and the root and "a" could be sealed. That they stay as they were shows
  // that each folder's HEAD is checked before the first one is rewritten.
  EXPECT_EQ(generic_message([&] { service.confirm_encryption(root.string(), key); }),
            "shadow repo HEAD is detached; refusing to rewrite history");
  EXPECT_EQ(states(), written);
}

}  // namespace
}  // namespace wren::git_service
