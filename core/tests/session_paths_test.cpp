// One file under many names: other spellings of the open note, a note reached through a link,
// and names the history keeps for itself, saved through the session into the real history.
#include <gtest/gtest.h>

#include <filesystem>

#include "error.hpp"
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
using testing::read_all;
using testing::TempDir;
using testing::trimmed;

// Fixture with a real core and real history, built fresh for each test. The notes and elsewhere
// folders are siblings under one temporary directory, so a link placed in elsewhere can point at a
// note whose own folder is a different one.
class SessionPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::set_global_git_config("");
    fs::create_directories(notes);
    fs::create_directories(elsewhere);
  }
  std::string write(const fs::path& path, const std::string& text) const {
    file_io::write_in_place(path.string(), text);
    return path.string();
  }
  // Builds its own GitService over the same data directory as the core, so the repository it finds
  // is the one the session's saves go into.
  fs::path shadow(const fs::path& folder) const { return git_service::GitService(data.path()).shadow_dir_for(folder); }
  // Gives one commit message per line, newest first. The args go after the format, so "-- b.md"
  // limits the log to that file.
  std::string log_of(const fs::path& folder, const std::string& args = "") const {
    return git(shadow(folder), "log --format=%s " + args).out;
  }
  // Both callers save a note first, so the folder already has history when the marker is written.
  // The key is also put among the app's unlocked keys under its id, which lets the session's next
  // save find it.
  void seal_notes(const crypto::MasterKey& key) const {
    git_service::GitService service(data.path());
    crypto::marker::write_enable_marker(service.open_shadow_repo(notes).get(), key, true);
    doc.app().unlocked_keys.lock()->emplace(key.key_id(), key.to_recovery_code());
  }

  // Members are initialised in this order: core needs data's path, the two folders need work's,
  // and doc refers to a session reached through core.
  TempDir data;
  TempDir work;
  fs::path notes = work.path() / "notes";
  fs::path elsewhere = work.path() / "elsewhere";
  WrenCore core = WrenCore::new_(data.str());
  session::DocumentSession& doc = *core.default_session();
};

// The session's last known text is "saved\n" when each round starts. Each spelling leads to the
// open file, so the save must be refused as a plain save would be, leaving both the file and the
// log as they were.
TEST_F(SessionPaths, SaveAsThroughAnotherSpellingOfAChangedFileIsRefused) {
  std::string path = write(notes / "a.md", "base\n");
  fs::create_directory_symlink(notes, work.path() / "linked");
  doc.open_file(path);
  doc.set_content("saved\n");
  doc.save_file();
  const std::string history = log_of(notes);
  for (std::string spelling : {(notes / "." / "a.md").string(), notes.string() + "//a.md",
                               (work.path() / "linked" / "a.md").string()}) {
    SCOPED_TRACE(spelling);
    write(notes / "a.md", "theirs\n");
    doc.set_content("mine\n");
    try {
      doc.save_as(spelling);
      // ADD_FAILURE records the failure without leaving the test, so the remaining spellings are
      // still tried.
      ADD_FAILURE() << "the outside change was overwritten";
    } catch (const WrenError& error) {
      EXPECT_TRUE(error.is<FileChangedOnDisk>()) << error.display();
    }
    EXPECT_EQ(read_all(path), "theirs\n");
    EXPECT_EQ(log_of(notes), history);
    // Puts back the text the session last saved, so the next round starts from the same state as
    // the first.
    write(notes / "a.md", "saved\n");
  }
}

// The target is not the open file, so its outside change does not stop the save. It is committed
// before being overwritten: HEAD~1 holds "b changed outside\n" and HEAD the text that replaced it.
TEST_F(SessionPaths, SaveAsOverAnotherChangedNoteRecordsItFirst) {
  std::string other = write(notes / "b.md", "b as saved\n");
  git_service::GitService(data.path()).commit_file(other, "Auto-save");
  write(notes / "b.md", "b changed outside\n");
  doc.open_file(write(notes / "a.md", "a\n"));
  doc.set_content("replaces b\n");
  doc.save_as(other);
  EXPECT_EQ(log_of(notes, "-- b.md"), "Auto-save\nChanged outside Wrenfold\nAuto-save\n");
  EXPECT_EQ(git(shadow(notes), "show HEAD~1:b.md").out, "b changed outside\n");
  EXPECT_EQ(git(shadow(notes), "show HEAD:b.md").out, "replaces b\n");
}

// The second round runs on the folder and session the first one left, now sealed. In both, the odd
// name costs one warning and the note still reaches the disk.
TEST_F(SessionPaths, ANoteNamedLikeTheHistorysOwnFilesIsSavedNotRecorded) {
  crypto::MasterKey key = crypto::MasterKey::generate();
  for (bool sealed : {false, true}) {
    SCOPED_TRACE(sealed ? "sealed" : "plain");
    std::string a = write(notes / "a.md", sealed ? "a sealed\n" : "a\n");
    doc.open_file(a);
    doc.save_file();
    if (sealed) seal_notes(key);

    std::string own = write(notes / ".wren-encryption", "not a marker\n");
    doc.open_file(own);
    doc.set_content("still not a marker\n");
    // Created just before the save, so lines logged while opening and editing are not counted.
    log::Capture capture;
    doc.save_file();
    EXPECT_EQ(read_all(own), "still not a marker\n");
    int warnings = 0;
    // rfind with position 0 can match only at the start of the line, and the comparison adds 1 or
    // 0.
    for (const auto& line : capture.lines()) warnings += line.rfind("warning ", 0) == 0;
    EXPECT_EQ(warnings, 1) << ::testing::PrintToString(capture.lines());

    doc.open_file(a);
    doc.set_content(sealed ? "a sealed again\n" : "a again\n");
    doc.save_file();
    auto timeline = doc.get_git_history();
    ASSERT_FALSE(timeline.commits.empty());
    EXPECT_EQ(doc.get_git_content_at_commit(timeline.commits[0].hash), sealed ? "a sealed again\n" : "a again\n");
    git_service::GitService service(data.path());
    // The answer follows seal_notes alone: false in the first round although .wren-encryption
    // already lies in the folder, true in the second.
    EXPECT_EQ(service.encryption_status(work.str()).encrypted, sealed);
  }
}

// Three saves through the link give three commits in the target's folder, newest first, so index 2
// is "one\n". Restoring it must write through the link, not replace it, and adds a fourth commit.
TEST_F(SessionPaths, ANoteThroughALinkKeepsItsHistoryInItsTargetsFolder) {
  write(notes / "a.md", "start\n");
  fs::path link = elsewhere / "linked.md";
  fs::create_symlink(notes / "a.md", link);
  doc.open_file(link.string());
  for (const char* text : {"one\n", "two\n", "three\n"}) {
    doc.set_content(text);
    doc.save_file();
  }
  auto timeline = doc.get_git_history();
  ASSERT_EQ(timeline.commits.size(), 3u);
  EXPECT_EQ(git(shadow(notes), "show HEAD:a.md").out, "three\n");
  EXPECT_EQ(doc.get_git_content_at_commit(timeline.commits[2].hash), "one\n");
  doc.revert_current_file_to_commit(timeline.commits[2].hash);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read_all((notes / "a.md").string()), "one\n");
  EXPECT_EQ(doc.get_git_history().commits.size(), 4u);
}

// The first save comes before sealing and the second after it, so the newest version was recorded
// with the key in force. Only a later edit of the file may make it dirty.
TEST_F(SessionPaths, ASealedNoteIsCleanRightAfterItsSave) {
  crypto::MasterKey key = crypto::MasterKey::generate();
  std::string a = write(notes / "a.md", "plain\n");
  doc.open_file(a);
  doc.save_file();
  seal_notes(key);
  doc.set_content("sealed\n");
  doc.save_file();
  git_service::GitService service(data.path());
  EXPECT_FALSE(service.is_file_dirty(a, &key));
  write(notes / "a.md", "edited outside\n");
  EXPECT_TRUE(service.is_file_dirty(a, &key));
}

}  // namespace
}  // namespace wren
