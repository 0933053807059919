// The facade's workspace history operations on a core with its built-in history: the restore
// and the windows it re-reads, the repair calls and the exchange between two devices.
#include <gtest/gtest.h>

#include <filesystem>

#include "error.hpp"
#include "file_io.hpp"
#include "git_fixture.hpp"
#include "git_service/git_service.hpp"
#include "git_service/marker.hpp"
#include "lib.hpp"
#include "temp_dir.hpp"

namespace wren {
namespace {

namespace fs = std::filesystem;
using testing::generic_message;
using testing::git;
using testing::read_all;
using testing::TempDir;

// The workspace and its sibling "elsewhere" share one temporary directory, while the core's data
// lives in another, so the history is kept outside the folders it tracks.
class LibHistory : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::set_global_git_config("");
    // Canonical form comes first because the tests compare whole path strings, which a symlink in
    // the temporary directory's path would break. "ws" is appended afterwards, since canonical()
    // throws on a path that does not exist.
    root = fs::canonical(work.path()) / "ws";
    fs::create_directories(root / "notes");
    fs::create_directories(fs::canonical(work.path()) / "elsewhere");
  }
  // Goes round the sessions, so it changes the disk without adding a commit; the commit counts in
  // the tests rest on this.
  std::string write(const std::string& relative, const std::string& text) const {
    std::string path = (root / relative).string();
    file_io::write_in_place(path, text);
    return path;
  }
  // Opens the file in the session and saves `text` as its content.
  static void save(session::DocumentSession& session, const std::string& path, const std::string& text) {
    // A second save of the same path skips the open, so it carries on from the state the first
    // save left instead of reading the disk again.
    if (session.get_document_state().file_path != path) session.open_file(path);
    session.set_content(text);
    session.save_file();
  }

  TempDir data;
  TempDir work;
  fs::path root;
  // Must stay below the two directories: members are built in order and destroyed in reverse, so
  // the core starts with its data directory present and ends before that is gone.
  WrenCore core = WrenCore::new_(data.str());
};

TEST_F(LibHistory, RestoreReReadsOnlyCleanDocumentsUnderTheWorkspace) {
  auto clean = core.new_session();
  auto dirty = core.new_session();
  auto outside = core.new_session();
  std::string a = write("a.md", "");
  std::string b = write("b.md", "");
  std::string o = (fs::canonical(work.path()) / "elsewhere" / "o.md").string();
  file_io::write_in_place(o, "outside\n");

  save(*clean, a, "a old\n");
  save(*dirty, b, "b old\n");
  save(*clean, a, "a new\n");
  save(*dirty, b, "b new\n");
  dirty->set_content("b unsaved\n");
  outside->open_file(o);
  // Makes disk and window differ, so a wrong re-read of this window would show up as "outside,
  // changed" in its content.
  file_io::write_in_place(o, "outside, changed\n");

  auto timeline = core.get_workspace_history(root.string());
  // Four saves make four commits, newest first: 0 is "b new", 1 is "a new", 2 is "b old" and 3 is
  // "a old". Neither the plain writes nor the unsaved edit adds one.
  ASSERT_EQ(timeline.commits.size(), 4u);
  const auto& point = timeline.commits[2];  // b's first save: "a old", "b old"
  ASSERT_EQ(point.sample_paths, std::vector<std::string>{b});
  const std::string before = read_all(o);

  // The preview counts both files as differing from the commit but leaves the disk as it is.
  auto preview = core.preview_workspace_restore(root.string(), point.hash);
  EXPECT_EQ(preview.overwrite_count, 2u);
  EXPECT_EQ(read_all(a), "a new\n");

  auto summary = core.restore_workspace_to_commit(root.string(), point.hash);
  EXPECT_EQ(summary.overwritten_paths, (std::vector<std::string>{a, b}));
  EXPECT_EQ(core.app().restores_in_progress.load(), 0u);
  EXPECT_EQ(read_all(a), "a old\n");
  EXPECT_EQ(read_all(b), "b old\n");

  DocumentState reread = clean->get_document_state();
  EXPECT_EQ(reread.content, "a old\n");
  EXPECT_FALSE(reread.is_dirty);
  EXPECT_EQ(reread.file_path, a);
  // Content alone is not enough: the baseline has to move with it, or the window would take the
  // restore for an outside change.
  EXPECT_TRUE(std::holds_alternative<external_change::Unchanged>(clean->check_disk_change()));
  clean->set_content("a after\n");
  clean->save_file();  // the new baseline lets the save through
  EXPECT_EQ(read_all(a), "a after\n");

  // The unsaved text survives although b.md was overwritten on disk. The old baseline stays too,
  // so the restore is reported to this window as a modification.
  EXPECT_EQ(dirty->get_document_state().content, "b unsaved\n");
  EXPECT_TRUE(std::holds_alternative<external_change::Modified>(dirty->check_disk_change()));
  EXPECT_EQ(outside->get_document_state().content, "outside\n");
  EXPECT_EQ(read_all(o), before);

  // A refused restore must also bring the running count back to zero and leave the open windows
  // alone.
  EXPECT_EQ(generic_message([&] { core.restore_workspace_to_commit(root.string(), "not an id"); }),
            "Malformed workspace commit id");
  EXPECT_EQ(core.app().restores_in_progress.load(), 0u);
  EXPECT_EQ(clean->get_document_state().content, "a after\n");
}

TEST_F(LibHistory, RestoreUsesTheUnlockedKey) {
  std::string a = write("a.md", "plain\n");
  auto& doc = *core.default_session();
  save(doc, a, "plain\n");
  // Taken before encryption is enabled, so this commit is a plain one in a history that later
  // needs a key.
  std::string point = core.get_workspace_history(root.string()).commits.at(0).hash;
  crypto::MasterKey key = crypto::MasterKey::generate();
  {
    git_service::GitService service(data.path());
    crypto::marker::write_enable_marker(service.open_shadow_repo(root).get(), key, false);
  }
  // The map goes from key id to recovery code, the text form from which the key is rebuilt when
  // needed.
  core.app().unlocked_keys.lock()->emplace(key.key_id(), key.to_recovery_code());
  save(doc, a, "secret\n");

  // With no key unlocked the restore is refused before it touches a file, even though the commit
  // asked for predates encryption.
  core.app().unlocked_keys.lock()->clear();
  EXPECT_EQ(generic_message([&] { core.restore_workspace_to_commit(root.string(), point); }),
            "This workspace has encryption enabled but no key was provided");
  EXPECT_EQ(read_all(a), "secret\n");
  core.app().unlocked_keys.lock()->emplace(key.key_id(), key.to_recovery_code());
  core.restore_workspace_to_commit(root.string(), point);
  EXPECT_EQ(read_all(a), "plain\n");
  EXPECT_EQ(doc.get_document_state().content, "plain\n");
}

TEST_F(LibHistory, SearchOrphansAndRelink) {
  std::string n = write("notes/n.md", "");
  save(*core.default_session(), n, "a rare word\n");
  // The upper-case query finds the lower-case word, so the search ignores case.
  auto hits = core.search_history(root.string(), "RARE", 10).hits;
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].file_path, n);
  core.default_session()->new_file();

  EXPECT_TRUE(core.list_orphaned_shadow_dirs().empty());
  // Made first, so it cannot take over the inode (and with it the history) of the folder removed.
  fs::create_directories(root / "renamed");
  fs::remove_all(root / "notes");
  // The shadow directory outlives its folder and still knows the old path, which is how it can be
  // offered for relinking.
  auto orphans = core.list_orphaned_shadow_dirs();
  ASSERT_EQ(orphans.size(), 1u);
  EXPECT_EQ(orphans[0].recorded_path, (root / "notes").string());
  EXPECT_EQ(orphans[0].commit_count, 1u);

  // A plain write adds no commit, so the single commit found below can only be the one that came
  // over with the relink.
  file_io::write_in_place((root / "renamed" / "n.md").string(), "a rare word\n");
  core.relink_shadow_dir(orphans[0].shadow_id, (root / "renamed").string());
  EXPECT_TRUE(core.list_orphaned_shadow_dirs().empty());
  auto timeline = core.get_workspace_history(root.string());
  ASSERT_EQ(timeline.commits.size(), 1u);
  EXPECT_EQ(timeline.commits[0].folder, "renamed");
  // The "origin" file holds the folder's path, and relinking has to rewrite it, or the directory
  // would still point at the removed folder.
  EXPECT_EQ(read_all((git_service::GitService(data.path()).shadow_dir_for(root / "renamed") / "origin").string()),
            (root / "renamed").string());
  EXPECT_EQ(generic_message([&] { core.relink_shadow_dir("", root.string()); }), "Invalid shadow id");
}

TEST_F(LibHistory, ExportAndImportBetweenTwoCores) {
  fs::create_directories(root / ".wren" / "history");
  TempDir other_data;
  // Both cores look at the same workspace folder but have separate data directories, so they share
  // notes and no history, as two devices would.
  WrenCore other = WrenCore::new_(other_data.str());
  history_pack::DeviceIdentity laptop{std::string(32, 'a'), "Laptop", "0123456789abcdef"};

  std::string n = write("notes/n.md", "");
  save(*core.default_session(), n, "from the laptop\n");
  auto exported = core.export_history(root.string(), laptop, std::nullopt);
  ASSERT_TRUE(exported);
  // Measured against the refs just exported, nothing newer is left to send.
  EXPECT_EQ(core.newest_unexported_commit_at(root.string(), exported->refs), std::nullopt);

  auto summary = other.import_history(root.string(), exported->pack, exported->refs);
  EXPECT_EQ(summary.device_id, laptop.id);
  EXPECT_EQ(summary.label, "Laptop");
  auto& reader = *other.default_session();
  reader.open_file(n);
  auto timeline = reader.get_git_history().commits;
  // The second core has saved nothing itself, so this one entry, its label and its content all
  // come from the imported pack.
  ASSERT_EQ(timeline.size(), 1u);
  EXPECT_EQ(timeline[0].device_label, "Laptop");
  EXPECT_EQ(reader.get_git_content_at_commit(timeline[0].hash), "from the laptop\n");
  EXPECT_EQ(other.forget_device(root.string(), laptop.id), 1u);
}

}  // namespace
}  // namespace wren
