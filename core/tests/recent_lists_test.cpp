/*
 * Exercises the stores behind the recent files and recent workspaces lists against files in a
 * temporary folder. An add puts the entry first and drops an equal older one, and the files list
 * is cut to ten. Trouble with the file is not reported: an absent or corrupt one reads as an empty
 * list, and a failed write is ignored, so callers see no exception.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "file_io.hpp"
#include "recent_list.hpp"
#include "temp_dir.hpp"

namespace wren {
namespace {

using wren::testing::read_all;
using wren::testing::TempDir;
namespace fs = std::filesystem;
using Paths = std::vector<std::string>;

TEST(RecentFiles, MoveToTopWithoutDuplicates) {
  TempDir dir;
  recent_files::RecentFilesStore store{dir.str() + "/recent_files.json"};
  EXPECT_EQ(recent_files::get_recent_files(store), Paths{});
  // Reading alone must not create the file.
  EXPECT_FALSE(fs::exists(store.path));

  recent_files::add_recent_file(store, "/n/a.md");
  recent_files::add_recent_file(store, "/n/b.md");
  recent_files::add_recent_file(store, "/n/A.md");
  recent_files::add_recent_file(store, "/n/a.md");
  // After three adds a.md is at the back; the fourth moves it to the front. A.md stays a separate
  // entry because paths compare by case.
  EXPECT_EQ(recent_files::get_recent_files(store), (Paths{"/n/a.md", "/n/A.md", "/n/b.md"}));
  EXPECT_EQ(read_all(store.path), R"({"files":["/n/a.md","/n/A.md","/n/b.md"]})");
}

TEST(RecentFiles, KeepsTheTenNewest) {
  TempDir dir;
  recent_files::RecentFilesStore store{dir.str() + "/recent_files.json"};
  for (int i = 1; i <= 12; ++i) recent_files::add_recent_file(store, std::to_string(i));
  // Twelve adds push out the two oldest, 1 and 2.
  EXPECT_EQ(recent_files::get_recent_files(store),
            (Paths{"12", "11", "10", "9", "8", "7", "6", "5", "4", "3"}));
  // Moving an entry up does not drop anything.
  recent_files::add_recent_file(store, "3");
  EXPECT_EQ(recent_files::get_recent_files(store),
            (Paths{"3", "12", "11", "10", "9", "8", "7", "6", "5", "4"}));
}

TEST(RecentFiles, CorruptFileReadsEmptyAndIsReplaced) {
  TempDir dir;
  recent_files::RecentFilesStore store{dir.str() + "/recent_files.json"};
  for (const char* text : {"{}", "[", R"({"files":["a",1]})", R"({"files":["a"]}x)"}) {
    SCOPED_TRACE(text);
    file_io::write_atomic(store.path, text);
    EXPECT_EQ(recent_files::get_recent_files(store), Paths{});
  }
  // The last corrupt text still names an entry "a", yet nothing of it is carried into the new
  // list.
  recent_files::add_recent_file(store, "/n/new.md");
  EXPECT_EQ(read_all(store.path), R"({"files":["/n/new.md"]})");
}

TEST(RecentLists, ClearWritesTheEmptyRecord) {
  TempDir dir;
  recent_files::RecentFilesStore files{dir.str() + "/recent_files.json"};
  recent_workspaces::RecentWorkspacesStore workspaces{dir.str() + "/recent_workspaces.json"};
  recent_files::add_recent_file(files, "/n/a.md");
  recent_workspaces::add_recent_workspace(workspaces, "/n");
  recent_workspaces::add_recent_workspace(workspaces, "/m");
  EXPECT_EQ(recent_workspaces::get_recent_workspaces(workspaces), (Paths{"/m", "/n"}));
  // The two lists live apart.
  EXPECT_EQ(recent_files::get_recent_files(files), Paths{"/n/a.md"});

  recent_files::clear_recent_files(files);
  recent_workspaces::clear_recent_workspaces(workspaces);
  // Clearing writes a record with an empty array and leaves the file in place.
  EXPECT_EQ(read_all(files.path), R"({"files":[]})");
  EXPECT_EQ(read_all(workspaces.path), R"({"workspaces":[]})");
  EXPECT_EQ(recent_files::get_recent_files(files), Paths{});
  EXPECT_EQ(recent_workspaces::get_recent_workspaces(workspaces), Paths{});
}

TEST(RecentLists, WriteFailuresAreSwallowed) {
  TempDir dir;
  recent_workspaces::RecentWorkspacesStore store{dir.str() + "/missing/recent_workspaces.json"};
  // The parent folder is missing, so neither write can succeed; an exception from either call
  // would fail the test.
  recent_workspaces::add_recent_workspace(store, "/n");
  recent_workspaces::clear_recent_workspaces(store);
  EXPECT_EQ(recent_workspaces::get_recent_workspaces(store), Paths{});
}

}  // namespace
}  // namespace wren
