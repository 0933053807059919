// Orphaned histories and relinking over real shadow repositories.
#include <gtest/gtest.h>

#include <fstream>

#include "git_fixture.hpp"
#include "git_service/git_service.hpp"
#include "workspace_fixture.hpp"

namespace wren::git_service {
namespace {
namespace fs = std::filesystem;
using wren::testing::commit_at;
using wren::testing::generic_message;
using wren::testing::git;
using wren::testing::read_all;
using wren::testing::trimmed;

// Each history here comes from real commits with chosen times, so the expected counts, newest
// times and heads are exact. `root` and `service` come from the workspace fixture.
class OrphansTest : public wren::testing::WorkspaceFixture {
 protected:
  // A folder with `count` commits of one note, the newest at 1000 + count - 1.
  fs::path folder_with_history(const std::string& name, int count) const {
    fs::path folder = root / name;
    fs::create_directories(folder);
    // The repository is opened once and reused, so all `count` commits land in one history.
    auto repo = service.open_shadow_repo(folder);
    for (int i = 0; i < count; ++i) {
      // The stream is a temporary that closes at the end of this statement, so the text is on disk
      // before the commit reads it. With name "old" and count 3 the note ends as "old2".
      std::ofstream(folder / "n.md") << name << i;
      commit_at(repo.get(), "Auto-save", 1000 + i);
    }
    return folder;
  }
  std::string head_of(const fs::path& shadow_dir) const { return trimmed(git(shadow_dir, "rev-parse HEAD").out); }
};

TEST_F(OrphansTest, AHistoryWhoseFolderIsGoneIsListed) {
  fs::path kept = folder_with_history("kept", 2);
  fs::path gone = folder_with_history("gone", 3);
  // Taken while the folder still exists, because the id has to be known after the folder is
  // removed.
  const std::string gone_id = service.shadow_dir_for(gone).filename().string();
  // A history named the earlier way, by the path text of a folder that still exists.
  fs::path legacy_folder = root / "legacy";
  fs::create_directories(legacy_folder);
  fs::path legacy = service.history_dir() / document::sha256_hex(legacy_folder.string());
  git(root, "init -q '" + legacy.string() + "'");
  std::ofstream(legacy / ORIGIN_FILE) << legacy_folder.string();
  // Neither a directory without ".git" nor one without an origin is a history.
  fs::create_directories(service.history_dir() / "stray");
  // The origin names a folder that does not exist, so the lack of ".git" is all that keeps this
  // directory off the list.
  std::ofstream(service.history_dir() / "stray" / ORIGIN_FILE) << (root / "nowhere").string();
  git(root, "init -q '" + (service.history_dir() / "no-origin").string() + "'");

  // Every origin that counts still points at an existing folder here, the legacy one included.
  EXPECT_TRUE(service.list_orphaned_shadow_dirs().empty());
  fs::remove_all(gone);
  auto orphans = service.list_orphaned_shadow_dirs();
  ASSERT_EQ(orphans.size(), 1u);
  // Id, origin path, commit count and newest commit time: three commits at 1000, 1001 and 1002
  // give 3 and 1002.
  EXPECT_EQ(orphans[0], (OrphanedShadowDir{gone_id, gone.string(), 3, 1002}));
  // Listing only reports, so the orphaned history must still hold its three commits.
  EXPECT_EQ(trimmed(git(service.history_dir() / gone_id, "rev-list --count HEAD").out), "3");
  (void)kept;
}

TEST_F(OrphansTest, RelinkMovesTheHistoryToTheNamedFolder) {
  fs::path old_folder = folder_with_history("old", 3);
  const fs::path old_dir = service.shadow_dir_for(old_folder);
  const std::string old_head = head_of(old_dir);
  // Made before the old folder goes, so it cannot take the old folder's inode.
  fs::path moved = root / "moved";
  fs::create_directories(moved);
  fs::remove_all(old_folder);
  // The same text as the newest commit of the old folder, which the dirty check below depends on.
  std::ofstream(moved / "n.md") << "old2";

  // The history is named by its directory name alone, not by a path.
  service.relink_shadow_dir(old_dir.filename().string(), moved.string());
  const fs::path new_dir = service.shadow_dir_for(moved);
  // The history is moved, not copied: the old directory goes, and the same head turns up under the
  // new folder's directory.
  EXPECT_FALSE(fs::exists(old_dir));
  EXPECT_EQ(head_of(new_dir), old_head);
  // Both records of the folder must follow the move: the origin file, which the orphan listing
  // depends on, and the work tree path in git's own configuration.
  EXPECT_EQ(read_all((new_dir / ORIGIN_FILE).string()), moved.string());
  EXPECT_EQ(trimmed(git(new_dir, "config core.worktree").out), moved.string());
  EXPECT_TRUE(service.list_orphaned_shadow_dirs().empty());
  auto timeline = service.get_workspace_history(moved.string());
  ASSERT_EQ(timeline.commits.size(), 3u);
  // The timeline gives this hash with a trailing "#", so it is added before comparing.
  EXPECT_EQ(timeline.commits[0].hash, old_head + "#");
  // The note on disk is the newest version of the attached history.
  EXPECT_FALSE(service.is_file_dirty((moved / "n.md").string()));
  std::ofstream(moved / "n.md") << "edited";
  EXPECT_TRUE(service.is_file_dirty((moved / "n.md").string()));
}

TEST_F(OrphansTest, RelinkRefusals) {
  fs::path a = folder_with_history("a", 2);
  fs::path b = folder_with_history("b", 1);
  const fs::path a_dir = service.shadow_dir_for(a);
  const fs::path b_dir = service.shadow_dir_for(b);
  const std::string a_head = head_of(a_dir);
  const std::string b_head = head_of(b_dir);
  std::ofstream(root / "file.md") << "x";
  struct Case {
    std::string id;
    std::string folder;
    std::string message;  // a prefix of the message
  };
  const std::string a_id = a_dir.filename().string();
  // The ids are refused for being empty, for a slash, for ".." even inside a name, and for ".git".
  // The later rows use a real id, so the destination is what fails: missing, a plain file, or a
  // folder with a history, which includes the folder the history already belongs to.
  const Case cases[] = {
      {"", b.string(), "Invalid shadow id"},
      {"/", b.string(), "Invalid shadow id"},
      {"a/b", b.string(), "Invalid shadow id"},
      {"..", b.string(), "Invalid shadow id"},
      {"x..y", b.string(), "Invalid shadow id"},
      {".git", b.string(), "Invalid shadow id"},
      {"nothing-here", b.string(), "No shadow history found for id nothing-here"},
      {a_id, (root / "missing").string(), "canonicalize destination: "},
      {a_id, (root / "file.md").string(), "Destination is not a folder"},
      {a_id, b.string(), "Destination folder already has its own version history — relink refused to avoid overwriting it"},
      {a_id, a.string(), "Destination folder already has its own version history"},
  };
  for (const auto& c : cases) {
    std::string message = generic_message([&] { service.relink_shadow_dir(c.id, c.folder); });
    // `rfind` with position 0 is a prefix test, which leaves room for text that varies after the
    // fixed part.
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << c.id << " -> " << message;
  }
  // All cases ran against the same two histories, so these checks show that no refusal moved a
  // head or rewrote an origin.
  EXPECT_EQ(head_of(a_dir), a_head);
  EXPECT_EQ(head_of(b_dir), b_head);
  EXPECT_EQ(read_all((a_dir / ORIGIN_FILE).string()), a.string());
  EXPECT_EQ(read_all((b_dir / ORIGIN_FILE).string()), b.string());
}

}  // namespace
}  // namespace wren::git_service
