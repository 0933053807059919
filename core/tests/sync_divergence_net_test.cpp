// Both devices changed the history: pull reconciles with conflicted copies, never merging text.
#include <gtest/gtest.h>

#include <regex>

#include "crypto/key.hpp"
#include "error.hpp"
#include "git_service/git_service.hpp"
#include "git_service/marker.hpp"
#include "git_fixture.hpp"
#include "sync_devices.hpp"

namespace wren::git_service {
namespace {
namespace fs = std::filesystem;
using testing::SyncDevice;
using testing::SyncServer;

// Two devices, a and b, share one fresh remote, and the tests check what a pull does once both
// have changed their histories. The usual path is that a saves and pushes, b saves its own edits,
// and b's pull then has to reconcile the two. The checks read the PullResult, the workspace files
// and the newest commit of b's shadow repository. Tests that call share start from a common base,
// while those that skip it let b meet a history it has no ancestor in common with.
class SyncDivergenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    url = SyncServer::new_remote();
    // Both devices must name the same url, or their pushes and pulls would never meet; the empty
    // last argument is the user name.
    for (auto* device : {&a, &b}) device->service.set_sync_remote(device->root(), url, "");
  }
  const std::string& token() const { return SyncServer::get().token(); }
  // A and B share one history holding the given files.
  void share(const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& [name, content] : files) a.save(name, content);
    // b pushes back whatever its pull left it with and a takes that in, so both end on the same
    // tip. The two fetches below confirm this before a test builds on it.
    a.service.sync_push(a.root(), token(), nullptr);
    b.service.sync_pull(b.root(), token(), nullptr);
    b.service.sync_push(b.root(), token(), nullptr);
    a.service.sync_pull(a.root(), token(), nullptr);
    ASSERT_EQ(a.service.sync_fetch(a.root(), token()).state, SyncState::InSync);
    ASSERT_EQ(b.service.sync_fetch(b.root(), token()).state, SyncState::InSync);
  }
  std::string merge_message() const { return b.shadow_git("", "log -1 --format=%s"); }
  // %P prints the parent hashes with a space between them, so two parents hold one space and give
  // 2. A root commit prints no hash and also gives 1.
  int merge_parents() const {
    std::string parents = b.shadow_git("", "log -1 --format=%P");
    return static_cast<int>(std::count(parents.begin(), parents.end(), ' ')) + 1;
  }
  std::string url;
  SyncDevice a;
  SyncDevice b;
};

// The first group captures the name in front of the suffix, so a copy of both.md yields "both".
// The digits are checked for their grouping only, since their values change with each run.
const std::regex COPY(R"((.+) \(conflicted copy \d{4}-\d{2}-\d{2} \d{4}\)\.md)");

TEST_F(SyncDivergenceTest, ReconcilesFileByFile) {
  // One file for each case: changed by a, changed by b, changed alike, changed differently,
  // deleted by a, and deleted by a but changed by b.
  share({{"a.md", "a0\n"}, {"b.md", "b0\n"}, {"same.md", "s0\n"}, {"both.md", "base\n"},
         {"gone.md", "g0\n"}, {"kept.md", "k0\n"}});
  a.save("a.md", "a1\n");
  a.save("same.md", "s1\n");
  a.save("both.md", "theirs\n");
  // These removals touch the disk only. They reach the remote because a later save commits them,
  // so they must come before that save and the push.
  fs::remove(a.workspace.path() / "gone.md");
  fs::remove(a.workspace.path() / "kept.md");
  a.save("other.md", "o\n");  // commits the deletions too
  a.service.sync_push(a.root(), token(), nullptr);

  b.save("b.md", "b1\n");
  // The same new text as on a, so the sides agree and same.md turns up neither in files_updated
  // nor as a copy.
  b.save("same.md", "s1\n");
  b.save("both.md", "mine\n");
  b.save("kept.md", "k1\n");
  ASSERT_EQ(b.service.sync_fetch(b.root(), token()).state, SyncState::Diverged);

  PullResult pulled = b.service.sync_pull(b.root(), token(), nullptr);
  // Only what the pull changed in b's workspace is listed: an edit, a deletion and a new file. The
  // comparison depends on order, so the names must also come sorted.
  EXPECT_EQ(pulled.files_updated, (std::vector<std::string>{"a.md", "gone.md", "other.md"}));
  ASSERT_EQ(pulled.conflicted_copies.size(), 1u);
  std::smatch match;
  // The match keeps iterators into the string it was run on, so that string has to outlive it; the
  // element of pulled does.
  ASSERT_TRUE(std::regex_match(pulled.conflicted_copies[0], match, COPY));
  EXPECT_EQ(match[1], "both");
  EXPECT_EQ(b.read(pulled.conflicted_copies[0]), "theirs\n");
  EXPECT_EQ(b.read("both.md"), "mine\n");  // the local file is never touched
  EXPECT_EQ(b.read("a.md"), "a1\n");
  EXPECT_EQ(b.read("b.md"), "b1\n");
  EXPECT_EQ(b.read("same.md"), "s1\n");
  EXPECT_EQ(b.read("kept.md"), "k1\n");  // changed here, deleted there: it stays
  EXPECT_FALSE(b.has("gone.md"));
  EXPECT_EQ(merge_message(), "Sync: merged remote changes, 1 conflicted copy");
  // Two parents show that the merge keeps both histories, which lets the push below go through
  // without replacing a's commits.
  EXPECT_EQ(merge_parents(), 2);
  // The merge commit exists on b alone until it is pushed.
  EXPECT_EQ(pulled.state, SyncState::Ahead);

  EXPECT_EQ(b.service.sync_push(b.root(), token(), nullptr).state, SyncState::InSync);
  // a has no unsent work by now, so it takes b's result as it is: both.md turns to "mine" and a's
  // own text lives on in the copy.
  EXPECT_EQ(a.service.sync_pull(a.root(), token(), nullptr).state, SyncState::InSync);
  EXPECT_EQ(a.read("both.md"), "mine\n");
  EXPECT_EQ(a.read(pulled.conflicted_copies[0]), "theirs\n");
}

TEST_F(SyncDivergenceTest, CountsCopiesAndKeepsLocalDeletions) {
  share({{"x.md", "x0\n"}, {"y.md", "y0\n"}, {"z.md", "z0\n"}});
  a.save("x.md", "x-a\n");
  a.save("y.md", "y-a\n");
  a.service.sync_push(a.root(), token(), nullptr);
  b.save("x.md", "x-b\n");
  fs::remove(b.workspace.path() / "y.md");  // deleted here, changed there
  b.save("z.md", "z-b\n");

  PullResult pulled = b.service.sync_pull(b.root(), token(), nullptr);
  ASSERT_EQ(pulled.conflicted_copies.size(), 2u);
  // z.md changed on b alone, and the two conflicts went into copies, which do not count as updated
  // files.
  EXPECT_TRUE(pulled.files_updated.empty());
  // The copies follow the order of their notes, x.md before y.md, so index 1 holds a's text of the
  // note b deleted.
  EXPECT_EQ(b.read(pulled.conflicted_copies[1]), "y-a\n");
  EXPECT_FALSE(b.has("y.md"));
  EXPECT_EQ(b.read("x.md"), "x-b\n");
  EXPECT_EQ(merge_message(), "Sync: merged remote changes, 2 conflicted copies");
}

TEST_F(SyncDivergenceTest, DifferentFilesMergeWithoutCopies) {
  share({{"p.md", "p0\n"}, {"q.md", "q0\n"}});
  a.save("p.md", "p1\n");
  a.service.sync_push(a.root(), token(), nullptr);
  b.save("q.md", "q1\n");
  PullResult pulled = b.service.sync_pull(b.root(), token(), nullptr);
  // Each file changed on one side only, so p.md is taken over and q.md, b's own edit, is not
  // reported.
  EXPECT_EQ(pulled.files_updated, std::vector<std::string>{"p.md"});
  EXPECT_TRUE(pulled.conflicted_copies.empty());
  EXPECT_EQ(merge_message(), "Sync: merged remote changes");
  EXPECT_EQ(merge_parents(), 2);
}

TEST_F(SyncDivergenceTest, UnrelatedPlainHistoriesCompareEveryFile) {
  // Without share there is no common base to tell which side changed a file. Equal texts therefore
  // pass silently, different ones give a copy, and a file only the remote has is added.
  a.save("same.md", "equal\n");
  a.save("diff.md", "from a\n");
  a.save("only-a.md", "a\n");
  a.service.sync_push(a.root(), token(), nullptr);
  b.save("same.md", "equal\n");
  b.save("diff.md", "from b\n");
  PullResult pulled = b.service.sync_pull(b.root(), token(), nullptr);
  EXPECT_EQ(pulled.files_updated, std::vector<std::string>{"only-a.md"});
  ASSERT_EQ(pulled.conflicted_copies.size(), 1u);
  EXPECT_EQ(b.read(pulled.conflicted_copies[0]), "from a\n");
  EXPECT_EQ(b.read("diff.md"), "from b\n");
}

// An encrypted history meeting a plain one it shares nothing with takes it in sealed, every
// note both hold differently kept twice, and then replaces it on the remote.
TEST_F(SyncDivergenceTest, AnUnrelatedPlainRemoteComesInSealedAndTheSealedHistoryReplacesIt) {
  a.save("diff.md", "from a\n");
  a.service.sync_push(a.root(), token(), nullptr);
  b.save("diff.md", "from b\n");
  const crypto::MasterKey key = crypto::MasterKey::generate();
  {
    // The block ends the life of this handle before the pull works on the same shadow repository.
    Repository repo = b.service.open_shadow_repo(b.workspace.path());
    crypto::marker::write_enable_marker(repo.get(), key, false);
  }
  PullResult pulled = b.service.sync_pull(b.root(), token(), &key);
  EXPECT_EQ(b.read("diff.md"), "from b\n");
  ASSERT_EQ(pulled.conflicted_copies.size(), 1u);
  EXPECT_EQ(b.read(pulled.conflicted_copies[0]), "from a\n");
  EXPECT_EQ(b.service.sync_push(b.root(), token(), &key).state, SyncState::InSync);
  // The readable remote history left this disk once the remote held the sealed one.
  const fs::path shadow = b.service.shadow_dir_for(b.workspace.path());
  // This lists every object in the store, reachable or not, so readable text that no reference
  // leads to any more would still be found.
  EXPECT_EQ(testing::git(shadow, "cat-file --batch-all-objects --batch").out.find("from a"), std::string::npos);
  // Removing objects must not take away one that the remaining history still needs; fsck would
  // then end with a non-zero status.
  EXPECT_EQ(testing::git(shadow, "fsck --no-progress").status, 0);
}

TEST_F(SyncDivergenceTest, ARemoteSealedHistoryIsOpenedWithTheKeyAndStaysSealed) {
  const crypto::MasterKey key = crypto::MasterKey::generate();
  // Committed before the marker exists, so the history b later pulls has both an unsealed and a
  // sealed part.
  a.save("plain.md", "before sealing\n");
  {
    Repository repo = a.service.open_shadow_repo(a.workspace.path());
    crypto::marker::write_enable_marker(repo.get(), key, false);
  }
  a.workspace.write("secret.md", "sealed words\n");
  // The device's save helper takes no key, so the file is written and committed in two steps to
  // pass it.
  a.service.commit_file((a.workspace.path() / "secret.md").string(), "Auto-save", &key);
  a.service.sync_push(a.root(), token(), &key);

  // Without the key nothing is written.
  EXPECT_EQ(testing::generic_message([&] { b.service.sync_pull(b.root(), token(), nullptr); }), LOCKED);
  EXPECT_EQ(b.files(), "");

  PullResult pulled = b.service.sync_pull(b.root(), token(), &key);
  // b starts empty, so both notes arrive as updates, the one from before the marker included.
  EXPECT_EQ(pulled.files_updated, (std::vector<std::string>{"plain.md", "secret.md"}));
  EXPECT_EQ(b.read("secret.md"), "sealed words\n");
  // The merge carries the remote's marker: what it stores is sealed, never plain.
  EXPECT_NE(b.shadow_git("", "show HEAD:.wren-encryption"), "");
  EXPECT_EQ(b.shadow_git("", "show HEAD:secret.md").find("sealed words"), std::string::npos);
}

// The device whose text the other kept aside learns where it went, and only that device.
TEST_F(SyncDivergenceTest, ADeviceWhoseTextArrivesInACopyIsToldWhichCopy) {
  share({{"Welcome.md", "start\n"}});
  a.save("Welcome.md", "start\nfrom a\n");
  a.service.sync_push(a.root(), token(), nullptr);
  b.save("Welcome.md", "start\nfrom b\n");
  PullResult at_b = b.service.sync_pull(b.root(), token(), nullptr);
  ASSERT_EQ(at_b.conflicted_copies.size(), 1u);
  EXPECT_TRUE(at_b.moved_own_text.empty()) << "b's own text stayed in its note";
  b.service.sync_push(b.root(), token(), nullptr);

  PullResult at_a = a.service.sync_pull(a.root(), token(), nullptr);
  // b kept its own text in the note and put a's into the copy, so the path a is told of is the one
  // b's pull reported.
  EXPECT_EQ(at_a.moved_own_text, at_b.conflicted_copies);
  EXPECT_EQ(a.read("Welcome.md"), "start\nfrom b\n");
  EXPECT_EQ(a.read(at_a.moved_own_text.front()), "start\nfrom a\n");
  // Another pull brings nothing new, so it tells of no copy again.
  EXPECT_TRUE(a.service.sync_pull(a.root(), token(), nullptr).moved_own_text.empty());
}

}  // namespace
}  // namespace wren::git_service
