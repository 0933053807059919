// Two homes (two data folders, two keyrings, two user-default files) share one synced workspace
// folder: what one saves shows in the other's file timeline after the other's next exchange.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "folder_sync_home.hpp"
#include "sync/device_identity.hpp"
#include "timeline_devices.hpp"

namespace wren::app {
namespace {

namespace core = wrenfold_core;
namespace fs = std::filesystem;

using Home = testing::FolderSyncHome;

// The homes take the workspace path when they are built and members are built in the order
// declared, so workspace and note must stay above them. Destruction runs in reverse, so both homes
// are gone before the shared folder is.
class FolderSyncEndToEndTest : public ::testing::Test {
 protected:
  fs::path history() const { return workspace.path() / ".wren" / "history"; }
  // Takes a snapshot of the history folder, file name to bytes. The iterator throws when the
  // folder is missing, so call this only after a home has exported.
  std::map<std::string, std::string> historyFiles() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(history()))
      files[entry.path().filename().string()] = wren::testing::read_all(entry.path().string());
    return files;
  }

  wren::testing::TempDir workspace;
  const std::string note = workspace.write("Plan.md", "# Plan\n");
  Home a{workspace.str(), "Desk"}, b{workspace.str(), "Laptop"};
};

TEST_F(FolderSyncEndToEndTest, EachSidesSavesReachTheOthersTimeline) {
  // The history files are named after the device id, so two homes with the same id would write
  // over each other.
  ASSERT_NE(a.id(), b.id());
  a.save(note, "# Plan\n\nfrom the desk\n");
  const auto desk = a.timeline(note);
  ASSERT_FALSE(desk.empty());
  // The desk has to exchange first: the laptop can bring in only what already lies in the shared
  // folder.
  a.exchange(core::SyncTrigger::appBackgrounding);
  EXPECT_TRUE(fs::exists(history() / (a.id() + ".pack")));

  b.exchange(core::SyncTrigger::appForegrounded);
  const auto seenOnLaptop = b.timeline(note);
  EXPECT_NE(std::find(seenOnLaptop.begin(), seenOnLaptop.end(), desk.front()), seenOnLaptop.end());
  EXPECT_EQ(b.model->statusLine(), "Brought in history from " + a.model->identity()->label + ".");
  EXPECT_EQ(a.model->identity()->label, defaultDeviceLabel("Desk", a.id())) << "two hosts of one name stay apart";

  // The laptop never saved in this folder: it restores the desk's version over a newer copy the
  // provider brought, as it would one of its own, and that is the laptop's version from then on.
  std::optional<core::WorkspaceCommit> deskRow;
  // The workspace history gives full commit rows, so the row is found by testing whether its hash
  // begins with the entry from the file timeline.
  for (const auto& row : b.core->getWorkspaceHistory(workspace.str()).commits)
    if (row.hash.starts_with(desk.front())) deskRow = row;
  ASSERT_TRUE(deskRow);
  EXPECT_EQ(deskRow->deviceLabel, a.model->identity()->label);
  // The stream is a temporary, closed at the end of this statement, so the text is on disk before
  // the preview reads it. No session saves it, so at this point it is in nobody's history.
  std::ofstream(note) << "# Plan\n\nthe provider's newer copy\n";
  EXPECT_EQ(b.core->previewWorkspaceRestore(workspace.str(), deskRow->hash).overwriteCount, 1u);
  EXPECT_EQ(b.core->restoreWorkspaceToCommit(workspace.str(), deskRow->hash).overwrittenPaths.size(), 1u);
  EXPECT_EQ(wren::testing::read_all(note), "# Plan\n\nfrom the desk\n");
  b.session->openFile(note);
  // The newest entry is the restore itself. It has no device label, which marks it as the laptop's
  // own version, although the text came from the desk. The entry after it is the provider's copy,
  // recorded before it was overwritten.
  const auto restored = b.session->getGitHistory().commits;
  ASSERT_FALSE(restored.empty());
  EXPECT_EQ(restored.front().deviceLabel, std::nullopt);
  EXPECT_EQ(b.session->getGitContentAtCommit(restored.at(1).hash), "# Plan\n\nthe provider's newer copy\n")
      << "what the restore replaced is kept";

  // The same trip in the other direction: now the laptop publishes and the desk brings it in.
  b.save(note, "# Plan\n\nfrom the laptop\n");
  const std::string laptopCommit = b.timeline(note).front();
  b.exchange(core::SyncTrigger::appBackgrounding);
  a.exchange(core::SyncTrigger::appForegrounded);
  const auto seenOnDesk = a.timeline(note);
  EXPECT_NE(std::find(seenOnDesk.begin(), seenOnDesk.end(), laptopCommit), seenOnDesk.end());

  // Run once from each side. A home's own versions carry no label and the other's carry the
  // other's label, so each timeline must name exactly "no label" and the other device.
  for (auto [home, other] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
    const testing::DevicesNamed both{std::nullopt, other->model->identity()->label};
    EXPECT_EQ(testing::fileTimelineDevices(*home->session, note), both);
    EXPECT_EQ(testing::workspaceTimelineDevices(*home->core, workspace.str()), both);
  }

  // Both see both devices, each itself first.
  ASSERT_EQ(a.model->devices().size(), 2u);
  EXPECT_EQ(a.model->devices()[0].id, a.id());
  EXPECT_EQ(b.model->devices()[0].id, b.id());
}

TEST_F(FolderSyncEndToEndTest, AHistoryFolderDeletedOnOneSideIsPublishedAgain) {
  a.save(note, "# Plan\n\none\n");
  a.exchange(core::SyncTrigger::appBackgrounding);
  // This removes the shared files only; each home's own data folder is untouched, which is what
  // lets the desk publish again.
  fs::remove_all(history());
  b.exchange(core::SyncTrigger::appForegrounded);
  // The device list follows the files in the folder, and the laptop, which has saved nothing, adds
  // none of its own.
  EXPECT_EQ(b.model->devices().size(), 0u);
  a.exchange(core::SyncTrigger::appBackgrounding);
  EXPECT_TRUE(fs::exists(history() / (a.id() + ".refs"))) << "the next export writes both files again";
  b.exchange(core::SyncTrigger::appForegrounded);
  EXPECT_EQ(b.model->devices().size(), 1u);
}

TEST_F(FolderSyncEndToEndTest, AProvidersConflictedCopyOfARefsFileIsSkippedAndTheRealOneImported) {
  a.save(note, "# Plan\n\none\n");
  a.exchange(core::SyncTrigger::appBackgrounding);
  // Both halves of the pair are copied, so the copy is complete and differs from the real one only
  // in its file name, which is no longer the bare device id.
  fs::copy_file(history() / (a.id() + ".refs"), history() / (a.id() + " (conflicted copy 2026-12-01 101500).refs"));
  fs::copy_file(history() / (a.id() + ".pack"), history() / (a.id() + " (conflicted copy 2026-12-01 101500).pack"));
  b.exchange(core::SyncTrigger::appForegrounded);
  // One exchange has two things to report, so the status line is searched for each part and not
  // compared as a whole.
  const std::string status = b.model->statusLine().value_or("");
  EXPECT_NE(status.find("Brought in history from " + a.model->identity()->label + "."), std::string::npos) << status;
  EXPECT_NE(status.find("conflicted copy"), std::string::npos) << "the copy is named: " << status;
  const auto seen = b.timeline(note);
  EXPECT_NE(std::find(seen.begin(), seen.end(), a.timeline(note).front()), seen.end());
}

// Each case damages one file of the desk's published pair in one way; the two flags choose the
// file and the damage.
struct BadInput {
  const char* name;
  bool truncate;  // else garbage
  bool pack;      // else refs
};

class FolderSyncBadInputTest : public FolderSyncEndToEndTest, public ::testing::WithParamInterface<BadInput> {};

TEST_P(FolderSyncBadInputTest, IsReportedInTheStatusLineAndChangesNothingLocal) {
  const BadInput& c = GetParam();
  // The laptop needs a version of its own, or the comparison of its timeline before and after
  // would have nothing to protect.
  b.save(note, "# Plan\n\nlaptop's own\n");
  const auto before = b.timeline(note);
  a.save(note, "# Plan\n\ndesk\n");
  a.exchange(core::SyncTrigger::appBackgrounding);
  const fs::path damaged = history() / (a.id() + (c.pack ? ".pack" : ".refs"));
  std::string bytes = wren::testing::read_all(damaged.string());
  // The bytes contain a NUL in the middle, so the length has to be passed on: a string built from
  // the bare pointer would end after "garbage". The "- 1" leaves out only the literal's closing
  // NUL.
  static constexpr char kGarbage[] = "\x89garbage\0\xff not history";
  bytes = c.truncate ? bytes.substr(0, bytes.size() / 2) : std::string(kGarbage, sizeof kGarbage - 1);
  { std::ofstream(damaged, std::ios::binary | std::ios::trunc) << bytes; }
  // Taken after the damage, so the comparison below proves that the laptop leaves the damaged
  // files as it found them and neither repairs nor deletes them.
  const auto filesBefore = historyFiles();

  b.exchange(core::SyncTrigger::appForegrounded);
  EXPECT_NE(b.model->statusLine().value_or("").find(a.id()), std::string::npos)
      << "named: " << b.model->statusLine().value_or("(none)");
  EXPECT_EQ(b.timeline(note), before) << "nothing local changed";
  auto filesAfter = historyFiles();
  // Only the desk's two files are compared, because the laptop's exchange may add its own pair to
  // the same folder.
  EXPECT_EQ(filesAfter.at(a.id() + ".pack"), filesBefore.at(a.id() + ".pack"));
  EXPECT_EQ(filesAfter.at(a.id() + ".refs"), filesBefore.at(a.id() + ".refs"));
}

// The generator turns the name field into the test's suffix, so names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Files, FolderSyncBadInputTest,
                         ::testing::Values(BadInput{"TruncatedPack", true, true}, BadInput{"TruncatedRefs", true, false},
                                           BadInput{"GarbagePack", false, true}, BadInput{"GarbageRefs", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wren::app
