// The history keeps every saved version exactly: the bytes as saved whatever the user's git
// configuration says, every save of two processes, saves after a writer died holding git's
// locks, and no commit reported that a full disk kept from being written (told as a full disk),
// and a folder commit that meets a file vanishing under it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "error.hpp"
#include "file_io.hpp"
#include "git_fixture.hpp"
#include "git_service/git_service.hpp"
#include "lib.hpp"
#include "small_disk.hpp"
#include "temp_dir.hpp"

namespace wren::git_service {
namespace {

namespace fs = std::filesystem;
using wren::testing::git;
using wren::testing::read_all;
using wren::testing::SmallDisk;
using wren::testing::TempDir;
using wren::testing::trimmed;

// Starts from an empty global git configuration, so any setting in effect is one the test made
// itself. It is reset afterwards as well, because the setting outlives the fixture.
class HistoryIntegrity : public ::testing::Test {
 protected:
  void SetUp() override {
    wren::testing::set_global_git_config("");
    fs::create_directories(notes);
  }
  void TearDown() override { wren::testing::set_global_git_config(""); }
  fs::path shadow(const fs::path& folder) const { return service.shadow_dir_for(folder); }
  std::string count(const fs::path& folder) const {
    return trimmed(git(shadow(folder), "rev-list --count HEAD").out);
  }

  TempDir data;
  TempDir work;
  fs::path notes = work.path() / "notes";
  GitService service{data.path()};
};

TEST_F(HistoryIntegrity, HistoryHoldsTheSavedBytesUnderAnyGitConfiguration) {
  // Each content is one that git's conversions could change or refuse: line endings, the `$Id$`
  // keyword, binary data. The NUL case gives its length, 4, because a string built from the bare
  // literal would end at the NUL.
  const std::pair<const char*, std::string> contents[] = {
      {"CRLF", "one\r\ntwo\r\n"},
      {"lone CR", "one\rtwo\n"},
      {"keyword", "$Id$\nline\n"},
      {"NUL", std::string("a\0b\n", 4)},
      {"BOM", "\xEF\xBB\xBF# Title\r\n"},
  };
  const char* configs[] = {
      "",
      "[core]\n\tautocrlf = true\n\tsafecrlf = true\n",
      "[core]\n\tautocrlf = input\n\tsafecrlf = true\n",
      "[core]\n\tsafecrlf = true\n",
  };
  // A null pointer means no `.gitattributes` at all. Four configurations times three attribute
  // choices make 12 folders, each taken through the five contents.
  const char* attributes[] = {nullptr, "* text eol=lf\n", "* ident\n"};
  int folder_number = 0;
  for (const char* config : configs) {
    for (const char* attribute : attributes) {
      wren::testing::set_global_git_config(config);
      // A new folder for each combination, so that attributes and history from an earlier one
      // cannot affect the result.
      fs::path folder = work.path() / ("case" + std::to_string(folder_number++));
      fs::create_directories(folder);
      if (attribute) std::ofstream(folder / ".gitattributes") << attribute;
      std::string note = (folder / "n.md").string();
      for (const auto& [name, bytes] : contents) {
        SCOPED_TRACE(std::string(name) + " / " + config + " / " + (attribute ? attribute : "no attributes"));
        file_io::write_document(note, bytes);
        std::string hash = service.commit_file(note, "Auto-save");
        // Compares inside `EXPECT_TRUE` so that a failure does not print raw control bytes; the
        // trace above names the case.
        EXPECT_TRUE(git(shadow(folder), "cat-file blob " + hash + ":n.md").out == bytes);
        EXPECT_FALSE(service.is_file_dirty(note));
        // The file must differ from the commit first, or the revert would pass without writing
        // anything.
        file_io::write_document(note, "something else\n");
        service.revert_file_to_commit(note, hash, nullptr);
        EXPECT_TRUE(read_all(note) == bytes);
      }
    }
  }
}

// Each child saves its own note of one folder through its own core, as two windows of two
// running copies of the program would.
TEST_F(HistoryIntegrity, TwoProcessesSavingOneFolderLoseNoCommit) {
  constexpr int SAVES = 300;
  auto saver = [&](const std::string& name) {
    // The parent returns at once with the child's id. The child never leaves this lambda: it ends
    // in `_exit`, so it runs neither the rest of the test nor the destructors that belong to the
    // parent's fixture.
    pid_t pid = ::fork();
    if (pid != 0) return pid;
    // Stays 1 until every save is through, so an exception on the way reaches the parent as a
    // failed exit.
    int status = 1;
    try {
      WrenCore core = WrenCore::new_(data.str());
      std::string note = (notes / name).string();
      file_io::write_document(note, name + " start\n");
      core.open_file(note);
      for (int i = 0; i < SAVES; ++i) {
        core.set_content(name + " " + std::to_string(i) + "\n");
        core.save_file();
      }
      status = 0;
    } catch (...) {
    }
    ::_exit(status);
  };
  // Both children are started before either is waited for, so that their saves overlap.
  pid_t first = saver("a.md"), second = saver("b.md");
  for (pid_t pid : {first, second}) {
    int status = -1;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal has no exit code, so the test asks for a normal exit as well as
    // for code 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // One commit for each save, 600 in all: fewer would mean a lost save. The "start" text is
  // written to disk but gets no commit of its own.
  EXPECT_EQ(count(notes), std::to_string(2 * SAVES));

  // Walking from the oldest commit, each note's number only grows: no commit put an older
  // version of the other note back.
  std::string log = git(shadow(notes), "log --reverse --format=%H").out;
  std::istringstream commits(log);
  Repository repo = service.open_shadow_repo(notes);
  // -1 stands for "nothing numbered seen yet" and is also the value given to the "start" text, so
  // any real number counts as growth.
  std::map<std::string, int> last = {{"a.md", -1}, {"b.md", -1}};
  for (std::string hash; std::getline(commits, hash);) {
    for (auto& [name, seen] : last) {
      git_object* raw = nullptr;
      // The commit may be older than the first save of this note, in which case the path is
      // missing from it and there is nothing to compare.
      if (git_revparse_single(&raw, repo.get(), (hash + ":" + name).c_str()) < 0) continue;
      // Takes ownership of the object, so it is released on each pass, even when the assertion
      // below leaves the test.
      Object blob(raw);
      std::string text(static_cast<const char*>(git_blob_rawcontent(reinterpret_cast<git_blob*>(raw))),
                       git_blob_rawsize(reinterpret_cast<git_blob*>(raw)));
      // Skips the name and one space: "a.md 17\n" leaves "17\n", which `stoi` reads as 17.
      std::string number = text.substr(name.size() + 1);
      int value = number.rfind("start", 0) == 0 ? -1 : std::stoi(number);
      // Equal is allowed, because a commit for one note leaves the other's number as it was. A
      // smaller number means that a writer built its tree from an outdated parent.
      ASSERT_GE(value, seen) << name << " at " << hash;
      seen = value;
    }
  }
  EXPECT_EQ(last["a.md"], SAVES - 1);
  EXPECT_EQ(last["b.md"], SAVES - 1);
  auto fsck = git(shadow(notes), "fsck --strict");
  EXPECT_EQ(fsck.status, 0) << fsck.out;
}

TEST_F(HistoryIntegrity, LocksLeftByADeadWriterDoNotStopTheNextSave) {
  std::string note = (notes / "a.md").string();
  file_io::write_document(note, "one\n");
  service.commit_file(note, "Auto-save");
  fs::path git_dir = shadow(notes) / ".git";
  // Gives the full ref name, so the second lock file lands beside the branch's own ref file. Git
  // takes a lock by creating such a file and gives up if it already exists.
  std::string branch = trimmed(git(shadow(notes), "symbolic-ref HEAD").out);
  std::ofstream(git_dir / "index.lock") << "";
  std::ofstream(git_dir / (branch + ".lock")) << "";

  file_io::write_document(note, "two\n");
  std::string hash = service.commit_file(note, "Auto-save");
  EXPECT_EQ(trimmed(git(shadow(notes), "rev-parse HEAD").out), hash);
  EXPECT_EQ(git(shadow(notes), "show HEAD:a.md").out, "two\n");
  EXPECT_EQ(count(notes), "2");
}

TEST_F(HistoryIntegrity, ACommitThatAFullDiskKeptFromDiskIsAFailure) {
  TempDir holder;
  // Only the history is on the small disk. The notes stay on the ordinary one, so writing the
  // document succeeds and just the commit runs out of space. Without the rights to mount, the test
  // is skipped.
  SmallDisk disk(holder.path() / "data", "1m");
  if (!disk.mounted()) GTEST_SKIP() << "needs root to mount a small file system";
  GitService on_small_disk(holder.path() / "data");
  std::string note = (notes / "a.md").string();
  file_io::write_document(note, "kept\n");
  std::string kept = on_small_disk.commit_file(note, "Auto-save");

  // Random bytes do not compress, so the blob really needs about 256 KB; the fixed seed makes each
  // run use the same ones.
  std::mt19937 random(7);
  std::string noise(256 * 1024, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  file_io::write_document(note, noise);
  // Filled only after the first commit, so there is a good HEAD that the failed save must leave
  // alone.
  disk.fill();
  EXPECT_THROW(on_small_disk.commit_file(note, "Auto-save"), WrenError);
  fs::path small_shadow = on_small_disk.shadow_dir_for(notes);
  // Makes room again, both for the checks and for the retry below.
  fs::remove(holder.path() / "data" / "filler");
  EXPECT_EQ(trimmed(git(small_shadow, "rev-parse HEAD").out), kept);

  // With room again the same save commits, and the repository is whole.
  std::string saved = on_small_disk.commit_file(note, "Auto-save");
  EXPECT_NE(saved, kept);
  EXPECT_TRUE(git(small_shadow, "cat-file blob HEAD:a.md").out == noise);
  auto fsck = git(small_shadow, "fsck --strict");
  EXPECT_EQ(fsck.status, 0) << fsck.out;
}

TEST_F(HistoryIntegrity, AFolderCommitSkipsAFileThatVanishesWhileItRuns) {
  file_io::write_document((notes / "note.md").string(), "start\n");
  service.commit_file((notes / "note.md").string(), "Auto-save");
  Repository repo = service.open_shadow_repo(notes);
  // Another program saves by writing a new name and renaming it over the note, over and over.
  std::atomic<bool> stop = false;
  // The rename replaces `note.md` in one step, so that name always exists. The file that
  // disappears is `incoming.md`, which a folder commit may list and then fail to open.
  std::thread saver([&] {
    const fs::path incoming = notes / "incoming.md";
    for (int i = 0; !stop; ++i) {
      std::ofstream(incoming) << "version " << i << "\n";
      fs::rename(incoming, notes / "note.md");
    }
  });
  int failures = 0;
  std::string failure;
  // Whether one round hits the gap is a matter of chance, so the commit is repeated 400 times. The
  // last error text is kept for the failure message.
  for (int i = 0; i < 400; ++i) {
    try {
      service.commit_all(repo.get(), "Auto-save before sync", nullptr, work.path());
    } catch (const WrenError& error) {
      ++failures;
      failure = error.display();
    }
  }
  // Must come before the join, since the writer loops until it sees the flag.
  stop = true;
  saver.join();
  EXPECT_EQ(failures, 0) << failure;
  // Skipping the vanished file must not drop the note that was there throughout.
  EXPECT_EQ(git(shadow(notes), "show HEAD:note.md").status, 0);
}

TEST_F(HistoryIntegrity, ACommitThatFailsForLackOfSpaceSaysTheDiskIsFull) {
  TempDir holder;
  SmallDisk disk(holder.path() / "data", "1m");
  if (!disk.mounted()) GTEST_SKIP() << "needs root to mount a small file system";
  GitService on_small_disk(holder.path() / "data");
  std::string note = (notes / "a.md").string();
  file_io::write_document(note, "kept\n");
  on_small_disk.commit_file(note, "Auto-save");
  // Opened while there is still room, so the folder commit below fails in the commit itself and
  // not in opening the repository.
  Repository repo = on_small_disk.open_shadow_repo(notes);

  std::mt19937 random(11);
  std::string noise(256 * 1024, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  file_io::write_document(note, noise);
  disk.fill();
  // Both ways into the history have to report the cause. The disk stays full between them, so the
  // second meets the same condition as the first.
  const std::pair<const char*, std::function<void()>> commits[] = {
      {"save", [&] { on_small_disk.commit_file(note, "Auto-save"); }},
      {"folder", [&] { on_small_disk.commit_all(repo.get(), "Auto-save before sync", nullptr, work.path()); }},
  };
  for (const auto& [what, commit] : commits) {
    std::string message = wren::testing::generic_message(commit);
    EXPECT_NE(message.find("The disk is full"), std::string::npos) << what << ": " << message;
  }
}

}  // namespace
}  // namespace wren::git_service
