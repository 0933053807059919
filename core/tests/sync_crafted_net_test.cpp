// A remote is outside input: whatever its branches and trees hold, a pull writes nothing
// outside the workspace and nothing hidden, and the sound folders still sync.
#include <gtest/gtest.h>

#include "git_service/git_service.hpp"
#include "git_fixture.hpp"
#include "sync_devices.hpp"
#include "temp_dir.hpp"

namespace wren::git_service {
namespace {
namespace fs = std::filesystem;
using testing::RawEntry;
using testing::SyncDevice;
using testing::SyncServer;
using testing::TempDir;

// The mode git stores for a regular, non-executable file.
constexpr const char* FILE_MODE = "100644";

// Every entry below the folder (links not followed), as text, so a test sees anything added.
std::string listing(const fs::path& dir) {
  std::vector<std::string> lines;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
    lines.push_back(it->path().lexically_relative(dir).string());
  }
  // Iteration order is unspecified; without the sort, listings taken before and after a pull could
  // differ with nothing changed.
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const auto& line : lines) out += line + "\n";
  return out;
}

// Gives each test its own remote, reached in two ways: url is what devices sync with, and bare is
// the same repository on the server's disk, where blob and commit_of write objects directly. The
// outside folder stands for everything beyond the workspace, and target.md in it is the file that
// must keep its bytes.
class SyncCraftedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    url = SyncServer::new_remote();
    bare = SyncServer::get().repo_path(SyncServer::last_name());
    outside.write("target.md", "outside\n");
  }
  std::string blob(const std::string& bytes) const { return testing::write_raw_blob(bare, bytes); }
  std::string commit_of(const std::vector<RawEntry>& entries, const std::optional<std::string>& parent = {}) const {
    return testing::write_raw_commit(bare, testing::write_raw_tree(bare, entries), parent, "crafted");
  }
  const std::string& token() const { return SyncServer::get().token(); }
  std::string url;
  fs::path bare;
  TempDir outside;
};

TEST_F(SyncCraftedTest, BranchKeysThatLeaveTheWorkspaceAreSkipped) {
  SyncDevice b;
  // With this link in place, a branch for linked or linked/sub would write through it into the
  // outside folder.
  fs::create_symlink(outside.path(), b.workspace.path() / "linked");
  // Every branch below points at this one sound commit, so only the branch name can decide whether
  // its g.md is written.
  std::string good = commit_of({{FILE_MODE, "g.md", blob("good\n")}});
  // The part after refs/heads/wren/ names a workspace folder, percent-encoded: %2E is a dot and
  // %2F a slash, so %2E%2E%2Fescape means ../escape and %2Fetc means /etc. The last name, good, is
  // the control that must still sync.
  for (const char* name : {"refs/heads/wren/%2E%2E", "refs/heads/wren/%2Fetc", "refs/heads/wren/a%2F.git",
                           "refs/heads/wren/.hidden", "refs/heads/wren/linked%2Fsub", "refs/heads/wren/linked",
                           "refs/heads/wren/x.lock", "refs/heads/wren/%2E%2E%2Fescape", "refs/heads/wren/good"}) {
    testing::write_packed_ref(bare, name, good);
  }
  const std::string outside_before = listing(outside.path());
  b.service.set_sync_remote(b.root(), url, "");
  PullResult pulled = b.service.sync_pull(b.root(), token(), nullptr);

  EXPECT_EQ(pulled.files_updated, std::vector<std::string>{"good/g.md"});
  EXPECT_EQ(b.read("good/g.md"), "good\n");
  EXPECT_EQ(listing(outside.path()), outside_before);
  // The link is listed but not entered, so linked appears without target.md.
  EXPECT_EQ(listing(b.workspace.path()), "good\ngood/g.md\nlinked\n");
  // This is where ../escape would land: beside the workspace, which neither listing covers.
  EXPECT_FALSE(fs::exists(b.workspace.path().parent_path() / "escape"));
}

TEST_F(SyncCraftedTest, AStatusCheckMakesNoFolderForTheRemotesBranches) {
  SyncDevice b;
  std::string good = commit_of({{FILE_MODE, "g.md", blob("good\n")}});
  const int branches = 40;
  for (int i = 0; i < branches; ++i) {
    // Each name decodes to a nested path such as deep7/a/b, so creating folders during the check
    // would show in the listing.
    testing::write_packed_ref(bare, "refs/heads/wren/deep" + std::to_string(i) + "%2Fa%2Fb", good);
  }
  b.service.set_sync_remote(b.root(), url, "");
  const std::string before = listing(b.workspace.path());
  SyncStatus status = b.service.sync_fetch(b.root(), token());
  EXPECT_EQ(listing(b.workspace.path()), before);
  EXPECT_EQ(status.state, SyncState::Behind);
  // Each branch brings one commit this device lacks, and they add up: 40 branches give 40, even
  // though all share the same commit.
  EXPECT_EQ(status.behind, static_cast<uint32_t>(branches));

  // The pull is what brings those folders here.
  b.service.sync_pull(b.root(), token(), nullptr);
  EXPECT_EQ(b.read("deep7/a/b/g.md"), "good\n");
}

TEST_F(SyncCraftedTest, TreeEntriesThatAreNotPlainFilesAreNeverWritten) {
  SyncDevice a;
  // Pushing both files first gives the remote a root branch that the device already knows, so the
  // crafted commit arrives as an update to it.
  a.save("ok.md", "v1\n");
  a.save("stale.md", "stale\n");
  a.service.set_sync_remote(a.root(), url, "");
  a.service.sync_push(a.root(), token(), nullptr);
  // A note name that is a link on disk here: the remote's bytes must not land at its target.
  fs::create_symlink(outside.path() / "target.md", a.workspace.path() / "victim.md");

  std::string inner_tree = testing::write_raw_tree(bare, {{FILE_MODE, "deep.md", blob("deep\n")}});
  // With the pushed commit as parent, the crafted one is a plain step forward for this device and
  // needs no merge.
  std::string parent = testing::trimmed(testing::git(bare, "rev-parse wren/_root").out);
  // Only ok.md is a plain file with an acceptable name and a free path. The others are dot names,
  // a name containing a slash, a symlink (mode 120000), a subfolder (40000) and a note whose path
  // is a link on this device. Leaving out stale.md makes the commit delete it.
  std::string crafted = commit_of(
      {
          {FILE_MODE, "..", blob("dots\n")},
          {FILE_MODE, ".git", blob("[core]\n\tfsmonitor = touch /tmp/pwned\n")},
          {FILE_MODE, ".hidden.md", blob("hidden\n")},
          {FILE_MODE, "a/b.md", blob("slash\n")},
          {"120000", "link.md", blob(outside.path().string() + "/target.md")},
          {FILE_MODE, "ok.md", blob("v2\n")},
          {"40000", "sub", inner_tree},
          {FILE_MODE, "victim.md", blob("pwned\n")},
      },
      parent);
  testing::git(bare, "update-ref refs/heads/wren/_root " + crafted);

  const std::string outside_before = listing(outside.path());
  PullResult pulled = a.service.sync_pull(a.root(), token(), nullptr);
  // A deleted file is reported as well, so stale.md is in the list although it is gone from disk.
  EXPECT_EQ(pulled.files_updated, (std::vector<std::string>{"ok.md", "stale.md"}));
  EXPECT_EQ(a.read("ok.md"), "v2\n");
  EXPECT_FALSE(a.has("stale.md"));
  EXPECT_EQ(listing(a.workspace.path()), "ok.md\nvictim.md\n");
  // The link must survive as a link; replacing it with a regular file would also leave target.md
  // unchanged.
  EXPECT_TRUE(fs::is_symlink(a.workspace.path() / "victim.md"));
  EXPECT_EQ(listing(outside.path()), outside_before);
  EXPECT_EQ(testing::read_all((outside.path() / "target.md").string()), "outside\n");

  // A new device reconciles the same tree: the same rule holds.
  SyncDevice b;
  // The link has to exist before the first pull, so that this device meets it while writing the
  // tree.
  fs::create_symlink(outside.path() / "target.md", b.workspace.path() / "victim.md");
  b.service.set_sync_remote(b.root(), url, "");
  PullResult fresh = b.service.sync_pull(b.root(), token(), nullptr);
  // This device never had stale.md, so there is no deletion to report this time.
  EXPECT_EQ(fresh.files_updated, std::vector<std::string>{"ok.md"});
  EXPECT_EQ(listing(b.workspace.path()), "ok.md\nvictim.md\n");
  EXPECT_EQ(testing::read_all((outside.path() / "target.md").string()), "outside\n");
}

}  // namespace
}  // namespace wren::git_service
