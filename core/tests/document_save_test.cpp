// Saving a note never loses a version: under kill -9, on a full disk, and while another program
// renames a file over the note. The saves run through the real session and history.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "error.hpp"
#include "file_io.hpp"
#include "git_fixture.hpp"
#include "git_service/git_service.hpp"
#include "lib.hpp"
#include "small_disk.hpp"
#include "temp_dir.hpp"

namespace wren {
namespace {

namespace fs = std::filesystem;
using testing::git;
using testing::read_all;
using testing::SmallDisk;
using testing::TempDir;

// Fills size bytes with one character and puts a line break at every 80th byte, at index 79, 159
// and so on. Two versions of equal size differ in their fill, so a file mixed from both equals
// neither.
std::string version(char fill, size_t size) {
  std::string text(size, fill);
  for (size_t i = 79; i < size; i += 80) text[i] = '\n';
  return text;
}

// The seed is printed so that the delays drawn in a failing run can be drawn again.
uint32_t printed_seed() {
  uint32_t seed = std::random_device{}();
  std::printf("seed %u\n", seed);
  return seed;
}

// Runs `body` in a child process; answers its exit status (a child that throws exits with 99).
template <class Body>
int in_child(Body&& body) {
  // The child leaves through _exit and catches all exceptions, so it never unwinds into the
  // parent's frames, where the fixture's temporary folders would be removed, and never runs
  // further tests.
  pid_t pid = ::fork();
  if (pid == 0) {
    int status = 99;
    try {
      status = body();
    } catch (...) {
    }
    ::_exit(status);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal has no exit status and gives -1, which no expected status equals.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class DocumentSave : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::set_global_git_config("");
    fs::create_directories(notes);
  }
  fs::path shadow() const { return git_service::GitService(data.path()).shadow_dir_for(notes); }
  // a.md at HEAD of the folder's history (libgit2: this runs once per round).
  std::string committed() const {
    git_repository* raw = nullptr;
    if (git_repository_open(&raw, shadow().c_str()) < 0) return "(no history)";
    git_service::Repository repo(raw);
    git_object* object = nullptr;
    if (git_revparse_single(&object, repo.get(), "HEAD:a.md") < 0) return "(no version)";
    git_service::Object owned(object);
    // The path names a file, so the object is a blob. Its bytes are copied into the result before
    // the owners above release them, and the explicit size keeps any NUL bytes.
    auto* blob = reinterpret_cast<git_blob*>(object);
    return std::string(static_cast<const char*>(git_blob_rawcontent(blob)), git_blob_rawsize(blob));
  }

  // The order of these members matters: notes is built from work, and note from notes.
  TempDir data;
  TempDir work;
  fs::path notes = work.path() / "notes";
  std::string note = (notes / "a.md").string();
};

TEST_F(DocumentSave, KilledSavesLeaveTheOldOrTheNewVersion) {
  std::mt19937 random(printed_seed());
  const std::string one = version('1', 256 * 1024), two = version('2', 256 * 1024);
  // A known version is on disk before the first child starts, so the check after each kill has
  // only two valid answers.
  file_io::write_document(note, one);
  // Made once: each child saves through its own copy of this core.
  WrenCore forked = WrenCore::new_(data.str());
  for (int round = 0; round < 100; ++round) {
    // The child sends one byte once its first save is complete, so the kill lands among running
    // saves and not during start-up.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
      ::close(ready[0]);
      WrenCore& core = forked;
      core.open_file(note);
      bool announced = false;
      // Runs until the kill. Alternating the two texts makes each save replace the version before
      // it.
      for (int i = 0;; ++i) {
        core.set_content(i % 2 ? one : two);
        core.save_file();
        if (!announced) announced = ::write(ready[1], "r", 1) == 1;
      }
    }
    ::close(ready[1]);
    char byte;
    // The parent has closed its own write end, so a child that dies before its first save makes
    // read return 0 and fails here instead of blocking for good.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    // A pause of 0 to 7999 microseconds spreads the kills over different steps of a save.
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 8000));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    std::string disk = read_all(note);
    // Compared as a plain condition so that a failure prints the size and not 256 KB of text.
    ASSERT_TRUE(disk == one || disk == two) << "round " << round << ": " << disk.size() << " bytes";
  }
  auto fsck = git(shadow(), "fsck --strict");
  EXPECT_EQ(fsck.status, 0) << fsck.out;

  // A fresh core must still be able to save and commit on top of whatever the killed processes
  // left behind.
  WrenCore core = WrenCore::new_(data.str());
  core.open_file(note);
  core.set_content("after the kills\n");
  core.save_file();
  EXPECT_EQ(committed(), "after the kills\n");
}

TEST_F(DocumentSave, AFullDiskFailsTheSaveAndKeepsTheOldNote) {
  // The old text fits under both limits used below, 1 MiB per file and a 2 MB disk; the new one at
  // 4 MiB exceeds both.
  const std::string old_text = version('o', 64 * 1024), new_text = version('n', 4 * 1024 * 1024);

  // A per-file size limit stands in for a full disk anywhere.
  file_io::write_document(note, old_text);
  // Done in a child because the limit and the ignored signal hold for the whole process and would
  // affect later tests.
  int status = in_child([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past 1 MiB returns an error to the caller instead of ending
    // the process.
    rlimit limit{1024 * 1024, 1024 * 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    WrenCore core = WrenCore::new_(data.str());
    core.open_file(note);
    core.set_content(new_text);
    try {
      core.save_file();
    } catch (const WrenError& error) {
      // The exit status says what happened: 0 for the expected IoError, 2 for another WrenError, 1
      // for a save that went through.
      return error.is<IoError>() ? 0 : 2;
    }
    return 1;
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(read_all(note) == old_text);

  SmallDisk disk(work.path() / "small", "2m");
  // Where the small disk cannot be mounted, the test ends with only the size limit checked.
  if (!disk.mounted()) return;
  std::string small_note = (work.path() / "small" / "b.md").string();
  file_io::write_document(small_note, old_text);
  WrenCore core = WrenCore::new_(data.str());
  core.open_file(small_note);
  core.set_content(new_text);
  EXPECT_THROW(core.save_file(), WrenError);
  EXPECT_TRUE(read_all(small_note) == old_text);
  fs::path small_shadow = git_service::GitService(data.path()).shadow_dir_for(work.path() / "small");
  EXPECT_NE(git(small_shadow, "rev-parse HEAD").status, 0) << "nothing is committed";
}

// Two outcomes are allowed. If the save wins, the rename replaces it on disk and the history holds
// our text. If the rename comes first, the save must refuse with FileChangedOnDisk and leave the
// other text alone.
TEST_F(DocumentSave, ASaveRacingARenameOverTheNoteKeepsBothTexts) {
  std::mt19937 random(printed_seed());
  WrenCore core = WrenCore::new_(data.str());
  file_io::write_document(note, "base\n");
  int refused = 0;
  for (int round = 0; round < 100; ++round) {
    // Opening again takes the text renamed in during the last round as the new starting point;
    // otherwise the next save would be refused for that old change.
    core.open_file(note);
    const std::string mine = "mine " + std::to_string(round) + "\n";
    const std::string theirs = "theirs " + std::to_string(round) + "\n";
    core.set_content(mine);
    // Drawn before the thread starts, so only this thread uses the generator.
    auto delay = std::chrono::microseconds(random() % 1500);
    std::thread other([&] {
      std::this_thread::sleep_for(delay);
      std::string staged = (notes / ".incoming").string();
      // Written aside in the same folder and then renamed, so the note changes from one text to
      // the other in a single step.
      file_io::write_in_place(staged, theirs);
      fs::rename(staged, note);
    });
    bool saved = true;
    try {
      core.save_file();
    } catch (const WrenError& error) {
      ASSERT_TRUE(error.is<FileChangedOnDisk>()) << error.display();
      saved = false;
      ++refused;
    }
    other.join();
    // Read only after the join, when the rename is certain to have happened; the other program's
    // text must be on disk whichever side came first.
    ASSERT_EQ(read_all(note), theirs) << "round " << round;
    if (saved) {
      ASSERT_EQ(committed(), mine) << "round " << round;
    }
  }
  // Printed and not checked, because the split depends on timing.
  std::printf("%d of 100 saves refused\n", refused);
}

TEST_F(DocumentSave, ReplacingKeepsModeLinksAndHardLinks) {
  // Permission bits survive the replacement.
  file_io::write_document(note, "old\n");
  ::chmod(note.c_str(), 0640);
  file_io::write_document(note, "new\n");
  struct stat info {};
  ASSERT_EQ(::stat(note.c_str(), &info), 0);
  // The mask drops the file type bits and keeps the permission and special bits.
  EXPECT_EQ(info.st_mode & 07777, 0640u);

  // A symbolic link stays a link; its target gets the new text.
  fs::path link = notes / "link.md";
  fs::create_symlink("a.md", link);
  file_io::write_document(link.string(), "through the link\n");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read_all(note), "through the link\n");

  // Several hard links keep sharing one inode.
  fs::path twin = notes / "twin.md";
  // A rename over the note would give it a new inode and leave twin.md with the old text, so a
  // file with several names has to be written in place.
  fs::create_hard_link(note, twin);
  file_io::write_document(note, "both names\n");
  EXPECT_EQ(read_all(twin.string()), "both names\n");

  // Nothing is left beside the note.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(notes)) names.push_back(entry.path().filename());
  // The directory is listed in no fixed order. Hidden files are listed too, so a leftover
  // temporary file would show up here.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.md", "link.md", "twin.md"}));
}

}  // namespace
}  // namespace wren
