/*
 * Checks the index, kept in the shadow directory, that maps a note's path to the commits that
 * changed it, newest first. Saves through the service extend it, `load` and `lookup` read it back,
 * and `build` followed by `store` makes it again from the commits. An index answers only for the
 * head it records: a lookup for another head gives no value, while an empty list means the path
 * has no commits. The tests use real repositories in temporary folders and compare against the ids
 * of their commits.
 */
#include "git_service/path_index.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "git_fixture.hpp"
#include "git_service/git_service.hpp"
#include "temp_dir.hpp"

namespace wren::file_log_path_index {
namespace {
namespace fs = std::filesystem;
using git_service::GitService;
using git_service::Repository;
using wren::testing::git;
using wren::testing::TempDir;

git_oid parse(const std::string& hex) { return wren::testing::parse_oid(hex); }

// No value and an empty list both come out as an empty vector, so tests that must tell them apart
// check the optional itself.
std::vector<std::string> hex(const std::optional<std::vector<git_oid>>& ids) {
  std::vector<std::string> out;
  if (ids) {
    for (const auto& id : *ids) out.push_back(git_service::oid_hex(id));
  }
  return out;
}

class PathIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Done before any repository is touched, so the machine's own git settings cannot affect the
    // results.
    wren::testing::isolate_git_config();
    fs::create_directories(notes);
  }
  // Returns the id of the commit the save made, as hex text. The stream closes before
  // `commit_file` runs, so the new content is on disk.
  std::string save(const std::string& name, const std::string& content) {
    std::ofstream(notes / name) << content;
    return service.commit_file((notes / name).string(), "Auto-save");
  }
  fs::path dir() const { return service.shadow_dir_for(notes); }
  // Reads the file afresh on each call, so it shows what the last save or store left on disk.
  PathIndex stored() const { return load(dir()); }

  // Declaration order matters: `notes` and `service` are built from these directories and are
  // destroyed before them.
  TempDir data;
  TempDir work;
  fs::path notes = work.path() / "notes";
  GitService service{data.path()};
};

TEST_F(PathIndexTest, SavesKeepTheIndexCurrent) {
  std::string c1 = save("a.md", "1");
  std::string c2 = save("b.md", "1");
  std::string c3 = save("a.md", "2");
  save("a.md", "2");  // unchanged: no commit, no change
  std::string c4 = save("a.md", "3");

  Repository repo = service.open_shadow_repo(notes);
  EXPECT_EQ(index_dir(repo.get()), dir());
  PathIndex index = stored();
  EXPECT_EQ(index.last_head, c4);
  EXPECT_EQ(index.paths["a.md"], (std::vector<std::string>{c4, c3, c1}));
  EXPECT_EQ(index.paths["b.md"], (std::vector<std::string>{c2}));
  EXPECT_EQ(hex(lookup(dir(), "a.md", parse(c4))), (std::vector<std::string>{c4, c3, c1}));
  auto never = lookup(dir(), "never.md", parse(c4));
  ASSERT_TRUE(never);
  EXPECT_TRUE(never->empty());
  EXPECT_EQ(lookup(dir(), "a.md", parse(c3)), std::nullopt);  // describes another head
  // A name that is not valid UTF-8 gives no value, rather than an empty list that would claim it
  // has no commits.
  EXPECT_EQ(lookup(dir(), "\xff.md", parse(c4)), std::nullopt);
  // Fixes the start of the file's bytes, with the head written before the paths.
  EXPECT_EQ(wren::testing::read_all((dir() / "wren-path-index.json").string()).rfind("{\"last_head\":\"" + c4 + "\",\"paths\":{", 0), 0u);
  // The stock git command agrees with the index.
  EXPECT_EQ(git(dir(), "log --format=%H -- a.md").out, c4 + "\n" + c3 + "\n" + c1 + "\n");
}

TEST_F(PathIndexTest, OutdatedIndexIsLeftForTheRebuild) {
  save("a.md", "1");
  std::string before = stored().last_head.value();
  Repository repo = service.open_shadow_repo(notes);
  std::ofstream(notes / "b.md") << "b";
  ASSERT_TRUE(service.commit_all(repo.get(), "Sync", nullptr, {}));  // moves HEAD, index untouched
  EXPECT_EQ(stored().last_head, before);
  std::string after_save = save("a.md", "2");
  EXPECT_EQ(stored().last_head, before);  // not extended past a commit it never saw
  EXPECT_EQ(lookup(dir(), "a.md", parse(after_save)), std::nullopt);

  BuildResult built = build(repo.get(), parse(after_save));
  EXPECT_FALSE(built.unfinished);
  store(repo.get(), parse(after_save), built.paths);
  // Two saves changed a.md, and the sync commit that the saves never indexed is the one entry for
  // b.md.
  EXPECT_EQ(hex(lookup(dir(), "a.md", parse(after_save))).size(), 2u);
  EXPECT_EQ(hex(lookup(dir(), "b.md", parse(after_save))).size(), 1u);
  // The next save extends the rebuilt index again.
  std::string next = save("b.md", "b2");
  EXPECT_EQ(stored().last_head, next);
  EXPECT_EQ(stored().paths["b.md"].front(), next);
}

TEST_F(PathIndexTest, RemovedAndAddedAgainListsBoth) {
  std::string added = save("a.md", "1");
  Repository repo = service.open_shadow_repo(notes);
  fs::remove(notes / "a.md");
  std::ofstream(notes / "b.md") << "b";
  ASSERT_TRUE(service.commit_all(repo.get(), "Sync", nullptr, {}));
  // Keeps the 40 hex digits and drops the newline that git prints after them.
  std::string removed = git(dir(), "rev-parse HEAD").out.substr(0, 40);
  // The content equals the first save, but the head no longer has the file, so this still makes a
  // commit.
  std::string again = save("a.md", "1");
  BuildResult built = build(repo.get(), parse(again));
  std::vector<std::string> listed;
  for (const auto& id : built.paths["a.md"]) listed.push_back(git_service::oid_hex(id));
  // The commit that removed the note counts as a change to it, so it stands between the two
  // additions.
  EXPECT_EQ(listed, (std::vector<std::string>{again, removed, added}));
}

TEST_F(PathIndexTest, DamagedFilesReadAsOutdatedOrEmpty) {
  std::string c1 = save("a.md", "1");
  // The JSON is well formed and the head matches, so the bad id "zz" alone makes the lookup give
  // no value.
  std::ofstream(dir() / "wren-path-index.json") << "{\"last_head\":\"" << c1 << "\",\"paths\":{\"a.md\":[\"zz\"]}}";
  EXPECT_EQ(lookup(dir(), "a.md", parse(c1)), std::nullopt);
  std::ofstream(dir() / "wren-path-index.json") << "not json";
  EXPECT_EQ(stored(), PathIndex{});
  // A save after a damaged file starts no index of its own (it is not the root commit).
  save("a.md", "2");
  EXPECT_EQ(wren::testing::read_all((dir() / "wren-path-index.json").string()), "not json");
}

}  // namespace
}  // namespace wren::file_log_path_index
