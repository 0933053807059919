/*
 * Checks how a note's path becomes a key and how sessions claim such keys so that two of them
 * cannot hold one note. path_key brings different spellings of a path together, and the registry
 * then compares plain keys. The registry tests use invented keys and touch no files. A claim
 * either succeeds or names the session that holds the key, and releasing works only for the
 * holder.
 */
#include "document_registry.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "temp_dir.hpp"

namespace wren::document_registry {
namespace {

using wren::testing::TempDir;
namespace fs = std::filesystem;

TEST(PathKey, EveryWayToAnExistingFileMeets) {
  TempDir dir;
  std::string file = dir.write("notes/a.md", "x");
  fs::create_directory_symlink(dir.path() / "notes", dir.path() / "link");
  fs::create_directories(dir.path() / "other");
  std::string key = path_key(file);
  EXPECT_EQ(key, file);
  EXPECT_EQ(path_key(dir.str() + "/link/a.md"), key);
  EXPECT_EQ(path_key(dir.str() + "/other/../notes/a.md"), key);
  EXPECT_EQ(path_key(dir.str() + "/notes/./a.md"), key);

  // The working folder belongs to the whole process, so it is put back before the temporary folder
  // goes away and other tests run. The checks in between do not stop the test when they fail, so
  // the restore is still reached.
  fs::path saved = fs::current_path();
  fs::current_path(dir.path() / "notes");
  EXPECT_EQ(path_key("a.md"), key);
  // The file does not exist yet, but a relative name is still made absolute through the real
  // current folder.
  EXPECT_EQ(path_key("new.md"), dir.str() + "/notes/new.md");
  fs::current_path(saved);
}

// Only the folder can be resolved for a file not yet created, so link/b.md and notes/b.md must
// share a key before the first save.
TEST(PathKey, MissingFileIsKeyedByItsRealFolder) {
  TempDir dir;
  fs::create_directories(dir.path() / "notes");
  fs::create_directory_symlink(dir.path() / "notes", dir.path() / "link");
  std::string expected = dir.str() + "/notes/b.md";
  EXPECT_EQ(path_key(dir.str() + "/link/b.md"), expected);
  EXPECT_EQ(path_key(dir.str() + "/link/b.md/"), expected);
  EXPECT_EQ(path_key(dir.str() + "/notes/../link/b.md"), expected);
  // Neither the file nor its folder exists: the path stays as given.
  EXPECT_EQ(path_key(dir.str() + "/gone/../gone/b.md"), dir.str() + "/gone/../gone/b.md");
  EXPECT_EQ(path_key(""), "");
  // The last part is .. and its parent nope does not exist, so nothing is resolved or shortened.
  EXPECT_EQ(path_key(dir.str() + "/nope/.."), dir.str() + "/nope/..");
}

TEST(Registry, ClaimAnswersAndReleases) {
  Registry registry;
  ClaimAnswer first = claim(registry, "/n/a.md", 1);
  EXPECT_TRUE(first.claimed());
  EXPECT_TRUE(first.newly_claimed);

  // Claiming again is not refused, but newly_claimed tells it apart from the first claim.
  ClaimAnswer again = claim(registry, "/n/a.md", 1);
  EXPECT_TRUE(again.claimed());
  EXPECT_FALSE(again.newly_claimed);

  ClaimAnswer refused = claim(registry, "/n/a.md", 2);
  EXPECT_FALSE(refused.claimed());
  EXPECT_EQ(refused.held_by, 1u);
  EXPECT_EQ(holder_of(registry, "/n/a.md"), 1u);

  // A refused claim records nothing; releasing a key another session holds does nothing.
  release_if_held(registry, "/n/a.md", 2);
  EXPECT_EQ(holder_of(registry, "/n/a.md"), 1u);
  release_if_held(registry, "/n/a.md", 1);
  EXPECT_EQ(holder_of(registry, "/n/a.md"), std::nullopt);
}

TEST(Registry, ReleaseOthersAndSessionKeepOtherSessionsClaims) {
  Registry registry;
  // A plain claim leaves the session's earlier claims in place, so session 1 holds three keys at
  // once.
  claim(registry, "/a", 1);
  claim(registry, "/b", 1);
  claim(registry, "/c", 1);
  claim(registry, "/d", 2);

  release_others(registry, "/b", 1);
  EXPECT_EQ(holder_of(registry, "/a"), std::nullopt);
  EXPECT_EQ(holder_of(registry, "/b"), 1u);
  EXPECT_EQ(holder_of(registry, "/c"), std::nullopt);
  EXPECT_EQ(holder_of(registry, "/d"), 2u);

  // Unlike claim, this also gives up what the session held before: /b goes free once /e is won.
  ClaimAnswer moved = claim_exclusive(registry, "/e", 1);
  EXPECT_TRUE(moved.newly_claimed);
  EXPECT_EQ(holder_of(registry, "/b"), std::nullopt);
  EXPECT_EQ(holder_of(registry, "/e"), 1u);

  // A refused exclusive claim leaves the asker's own claim alone.
  ClaimAnswer refused = claim_exclusive(registry, "/d", 1);
  EXPECT_EQ(refused.held_by, 2u);
  EXPECT_EQ(holder_of(registry, "/e"), 1u);

  release_session(registry, 1);
  EXPECT_EQ(holder_of(registry, "/e"), std::nullopt);
  EXPECT_EQ(holder_of(registry, "/d"), 2u);
}

}  // namespace
}  // namespace wren::document_registry
