// The per-device history files in the synced folder, on temporary folders.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "folder_sync_fixture.hpp"
#include "sync/history_folder_store.hpp"
#include "temp_dir.hpp"

namespace wren::app {
namespace {

namespace fs = std::filesystem;

class HistoryFolderStoreTest : public ::testing::Test {
 protected:
  std::string put(const std::string& name, std::string_view content = "x") {
    return workspace.write(".wren/history/" + name, content);
  }
  void setSeconds(const fs::path& path, int64_t seconds) {
    fs::last_write_time(path, std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(seconds))));
  }
  std::vector<std::string> hiddenFiles() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(store.folder()))
      if (entry.path().filename().string().front() == '.') names.push_back(entry.path().filename().string());
    return names;
  }

  wren::testing::TempDir workspace;
  HistoryFolderStore store{workspace.path()};
};

TEST_F(HistoryFolderStoreTest, AMissingFolderHasNoDevicesAndAnEmptyFingerprint) {
  EXPECT_TRUE(store.deviceIDs().empty());
  EXPECT_EQ(store.fingerprint("me"), "");
  EXPECT_FALSE(store.isSettling());
}

TEST_F(HistoryFolderStoreTest, DevicesAreTheVisibleRefsFiles) {
  for (const char* name : {"a.refs", "a.pack", "b.pack", ".hidden.refs", "...refs", "c.refs.tmp"}) put(name);
  fs::create_directories(store.folder() / "d.refs");
  EXPECT_EQ(store.deviceIDs(), std::vector<std::string>{"a"});
}

TEST_F(HistoryFolderStoreTest, TheFingerprintNamesTheOtherDevicesRefsWithTheirSeconds) {
  setSeconds(put("x.refs"), 1700000000);
  put("me.refs");
  EXPECT_EQ(store.fingerprint("me"), "x.refs:1700000000");
  setSeconds(put("w.refs"), 1600000000);
  EXPECT_EQ(store.fingerprint("me"), "w.refs:1600000000|x.refs:1700000000");
  setSeconds(store.folder() / "x.refs", 1700000001);
  EXPECT_EQ(store.fingerprint("me"), "w.refs:1600000000|x.refs:1700000001") << "a rewrite changes it";
}

TEST_F(HistoryFolderStoreTest, WritesPackThenRefsAndReadsThemBack) {
  store.write({testing::bytesOf("PACK"), testing::bytesOf("REFS"), "dev1", false});
  EXPECT_EQ(store.readPack("dev1"), testing::bytesOf("PACK"));
  EXPECT_EQ(store.readRefs("dev1"), testing::bytesOf("REFS"));
  EXPECT_TRUE(hiddenFiles().empty());
  EXPECT_THROW(store.readRefs("nobody"), HistoryFolderStore::StoreError);
}

TEST_F(HistoryFolderStoreTest, AFailedPackWriteKeepsTheOldRefsAndLeavesNoTemporaryFile) {
  put("dev1.refs", "old refs");
  // A folder where the pack should go makes the replacement fail after the temporary file is written.
  fs::create_directories(store.folder() / "dev1.pack" / "inside");
  EXPECT_ANY_THROW(store.write({testing::bytesOf("NEW PACK"), testing::bytesOf("new refs"), "dev1", false}));
  EXPECT_EQ(store.readRefs("dev1"), testing::bytesOf("old refs"));
  EXPECT_TRUE(hiddenFiles().empty());
}

TEST_F(HistoryFolderStoreTest, NamesFromOutsideNeverReachAFileOutsideTheFolder) {
  const std::string note = workspace.write("Note.md", "keep me");
  const std::string outside = workspace.write(".wren/outside.pack", "keep me too");
  const std::vector<std::string> hostile = {"../../Note", "../outside", "..", ".", "a/b", ".hidden", "", std::string("a\0b", 3)};
  for (const std::string& id : hostile) {
    SCOPED_TRACE(id);
    EXPECT_THROW(store.removeDevice(id, "me"), HistoryFolderStore::StoreError);
    EXPECT_THROW(store.readPack(id), HistoryFolderStore::StoreError);
    EXPECT_THROW(store.write({testing::bytesOf("P"), testing::bytesOf("R"), id, false}), HistoryFolderStore::StoreError);
  }
  EXPECT_TRUE(fs::exists(note));
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_FALSE(fs::exists(workspace.path() / ".wren" / "b.refs"));
}

TEST_F(HistoryFolderStoreTest, RemovingADeviceDeletesItsPairAndRefusesThisDevice) {
  put("me.pack");
  put("me.refs");
  put("other.pack");
  put("other.refs");
  EXPECT_THROW(store.removeDevice("me", "me"), HistoryFolderStore::StoreError);
  EXPECT_EQ(store.deviceIDs(), (std::vector<std::string>{"me", "other"}));
  store.removeDevice("other", "me");
  EXPECT_EQ(store.deviceIDs(), std::vector<std::string>{"me"});
  EXPECT_FALSE(fs::exists(store.folder() / "other.pack"));
  EXPECT_NO_THROW(store.removeDevice("other", "me")) << "files already gone are no error";
}

}  // namespace
}  // namespace wren::app
