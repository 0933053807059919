// The document road against the real history: shadow repositories in a real data directory,
// read back with the stock git command.
#include <gtest/gtest.h>

#include <filesystem>

#include "file_io.hpp"
#include "git_fixture.hpp"
#include "git_service/git_service.hpp"
#include "git_service/marker.hpp"
#include "lib.hpp"
#include "log.hpp"
#include "temp_dir.hpp"

namespace wren {
namespace {

namespace fs = std::filesystem;
using testing::git;
using testing::TempDir;

// Each test gets its own data directory, a notes folder and a core on top. write() plays the other
// program, changing a file without telling the session, while git() looks into the shadow
// repository where the session's commits end up.
class SessionHistory : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::set_global_git_config("");
    // The member is just a path until now; the folder must exist before write() puts files there.
    fs::create_directories(notes);
  }
  std::string write(const std::string& name, const std::string& text) const {
    file_io::write_in_place((notes / name).string(), text);
    return (notes / name).string();
  }
  // The shadow repository belongs to the folder that holds the file, so it is looked up by notes
  // rather than by the file's path.
  fs::path shadow() const { return git_service::GitService(data.path()).shadow_dir_for(notes); }
  // git lists the newest commit first and ends each subject with a newline, which is the form the
  // expected strings take.
  std::string subjects() const { return git(shadow(), "log --format=%s").out; }
  std::string at(const std::string& rev) const {
    return git(shadow(), "show " + rev + ":a.md").out;
  }

  TempDir data;
  TempDir work;
  fs::path notes = work.path() / "notes";
  WrenCore core = WrenCore::new_(data.str());
  // Borrows the session that core keeps, so it must be declared after core and not be used once
  // core is gone.
  session::DocumentSession& doc = *core.default_session();
};

TEST_F(SessionHistory, EverySaveIsAnAutoSaveCommit) {
  std::string path = write("a.md", "# Draft\n");
  doc.open_file(path);
  for (const char* text : {"one\n", "two\n", "three\n"}) {
    doc.set_content(text);
    doc.save_file();
  }
  // Three saves give three commits. The "# Draft" text that was opened gets none, because opening
  // a file records nothing.
  EXPECT_EQ(subjects(), "Auto-save\nAuto-save\nAuto-save\n");
  EXPECT_EQ(at("HEAD"), "three\n");
  EXPECT_EQ(at("HEAD~2"), "one\n");
  // git's own check confirms that the objects the session wrote are well formed, not merely
  // readable by the code that wrote them.
  auto fsck = git(shadow(), "fsck --strict");
  EXPECT_EQ(fsck.status, 0) << fsck.out;

  // A save that changes nothing adds no commit; a named commit answers its hash.
  doc.save_file();
  EXPECT_EQ(subjects(), "Auto-save\nAuto-save\nAuto-save\n");
  doc.set_content("four\n");
  std::string hash = doc.commit_current_file("Milestone");
  // rev-parse prints the full hash with a newline, so the returned hash must be the complete one.
  EXPECT_EQ(git(shadow(), "rev-parse HEAD").out, hash + "\n");
  EXPECT_EQ(git(shadow(), "log -1 --format=%s").out, "Milestone\n");
}

TEST_F(SessionHistory, OutsideVersionsAreRecordedBeforeTheySettle) {
  std::string path = write("a.md", "base\n");
  doc.open_file(path);
  doc.set_content("mine\n");
  doc.save_file();

  write("a.md", "theirs\n");
  EXPECT_EQ(doc.reload_from_disk().content, "theirs\n");
  // The outside text gets its commit as part of the reload, without a save by the user.
  EXPECT_EQ(git(shadow(), "log -1 --format=%s").out, "Changed outside Wrenfold\n");
  EXPECT_EQ(at("HEAD"), "theirs\n");

  doc.set_content("mine again\n");
  write("a.md", "theirs again\n");
  // Keeping the local edits means that the next save overwrites "theirs again". Acknowledging
  // commits that text first, which leaves it at HEAD~1 with the user's own version on top.
  doc.acknowledge_disk_change();
  doc.save_file();
  EXPECT_EQ(subjects(),
            "Auto-save\nChanged outside Wrenfold (kept local edits)\nChanged outside Wrenfold\n"
            "Auto-save\n");
  EXPECT_EQ(at("HEAD~1"), "theirs again\n");
  EXPECT_EQ(at("HEAD"), "mine again\n");
}

TEST_F(SessionHistory, TheTimelineAndARevertOverAnOutsideChange) {
  std::string path = write("a.md", "# Draft\n");
  doc.open_file(path);
  for (const char* text : {"one\n", "two\n", "three\n"}) {
    doc.set_content(text);
    doc.save_file();
  }
  git_service::GitHistoryResult history = doc.get_git_history();
  EXPECT_FALSE(history.truncated);
  std::string listed;
  // Builds the same "hash subject" lines that git prints below, so one comparison covers the
  // hashes, the messages and their order.
  for (const auto& entry : history.commits) listed += entry.hash + " " + entry.message + "\n";
  EXPECT_EQ(listed, git(shadow(), "log --format='%H %s'").out);
  ASSERT_EQ(history.commits.size(), 3u);
  // The list runs from newest to oldest, so index 2 of three holds the first save, "one".
  const std::string first = history.commits[2].hash;
  EXPECT_EQ(doc.get_git_content_at_commit(first), "one\n");

  // Another program changes the file, and the window holds unsaved edits too.
  write("a.md", "theirs\n");
  doc.set_content("unsaved\n");
  // Two versions are at stake here. The one on disk gets its own commit before the file is
  // replaced, while the unsaved edits are dropped and appear in no commit.
  doc.revert_current_file_to_commit(first);
  const std::string restored = "Restored version " + first.substr(0, 7);
  EXPECT_EQ(git(shadow(), "log -2 --format=%s").out, restored + "\nChanged outside Wrenfold\n");
  EXPECT_EQ(at("HEAD~1"), "theirs\n");
  EXPECT_EQ(at("HEAD"), "one\n");
  EXPECT_EQ(testing::read_all(path), "one\n");
  DocumentState state = doc.get_document_state();
  EXPECT_EQ(state.content, "one\n");
  EXPECT_FALSE(state.is_dirty);
  history = doc.get_git_history();
  // Three saves, the outside version and the restore make five.
  ASSERT_EQ(history.commits.size(), 5u);
  EXPECT_EQ(history.commits[0].message, restored);
  // The reload took the restored file as the new baseline: saving again is not refused.
  doc.set_content("after\n");
  doc.save_file();
  EXPECT_EQ(at("HEAD"), "after\n");
}

TEST_F(SessionHistory, SealedVersionsReadOnlyWhileTheKeyIsUnlocked) {
  std::string path = write("a.md", "plain\n");
  doc.open_file(path);
  crypto::MasterKey key = crypto::MasterKey::generate();
  {
    // The scope closes this service and its repository before the session uses the same one. The
    // marker must be in place before the save, or that commit would be stored unsealed.
    git_service::GitService service(data.path());
    crypto::marker::write_enable_marker(service.open_shadow_repo(notes).get(), key, true);
  }
  // The map goes from key id to recovery code; reading a sealed version depends on finding its key
  // here.
  doc.app().unlocked_keys.lock()->emplace(key.key_id(), key.to_recovery_code());
  doc.set_content("secret\n");
  doc.save_file();
  std::string sealed = doc.get_git_history().commits.at(0).hash;
  EXPECT_EQ(doc.get_git_content_at_commit(sealed), "secret\n");

  // Emptying the map locks the key again. The read that just worked must now fail, so no earlier
  // result or key may be reused.
  doc.app().unlocked_keys.lock()->clear();
  EXPECT_EQ(testing::generic_message([&] { doc.get_git_content_at_commit(sealed); }),
            "This content is encrypted and no key was provided");
}

TEST_F(SessionHistory, AHistoryThatCannotBeWrittenFailsNoSave) {
  // A file where the history folder belongs: no shadow repository can be made.
  file_io::write_in_place((data.path() / "history").string(), "");
  std::string path = write("a.md", "base\n");
  doc.open_file(path);
  doc.set_content("saved\n");
  log::Capture capture;
  doc.save_file();
  write("a.md", "theirs\n");
  doc.reload_from_disk();
  EXPECT_EQ(testing::read_all(path), "theirs\n");
  // One warning is due from the save and one from the reload. A line counts only if it goes on
  // after the prefix, that is, if it also gives a reason.
  int warned = 0;
  for (const auto& line : capture.lines()) {
    for (const char* message : {"Auto-save", "Changed outside Wrenfold"}) {
      std::string prefix = std::string("warning wrenfold_core::session: History commit \"") +
                           message + "\" failed for " + path + ": ";
      if (line.rfind(prefix, 0) == 0 && line.size() > prefix.size()) ++warned;
    }
  }
  EXPECT_EQ(warned, 2) << ::testing::PrintToString(capture.lines());
  // The failed commits don't cut the rest of the work short: the file still gets into the recent
  // list.
  EXPECT_EQ(core.get_recent_files(), std::vector<std::string>{path});
}

}  // namespace
}  // namespace wren
