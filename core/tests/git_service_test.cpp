/*
 * Checks the service that keeps a git history for a notes folder in a shadow repository outside
 * that folder. Tests save files through the service and then mostly inspect the shadow with the
 * git command, so a second implementation judges what was written. The shadow's name comes from
 * the folder's identity on disk, which is why folders must exist before it can be asked for. Later
 * tests cover racing threads, moved folders, failures, imported repositories and the per-directory
 * locks.
 */
#include "git_service/git_service.hpp"

#include <git2.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "error.hpp"
#include "log.hpp"
#include "git_fixture.hpp"
#include "temp_dir.hpp"

namespace wren::git_service {
namespace {
namespace fs = std::filesystem;
using wren::testing::TempDir;

using wren::testing::generic_message;
using wren::testing::git;

class GitServiceTest : public ::testing::Test {
 protected:
  // One test rewrites the global git configuration, so it is emptied before each test to keep
  // identities from leaking between them. The notes folder has to exist here because shadow()
  // needs its file status.
  void SetUp() override {
    wren::testing::set_global_git_config("");
    fs::create_directories(notes);
  }
  fs::path shadow() const { return service.shadow_dir_for(notes); }
  // The stream is a temporary, so it is flushed and closed at the end of its statement, before the
  // path is handed to a save. Binary mode keeps the bytes exactly as given.
  std::string write(const std::string& name, const std::string& content) const {
    std::ofstream(notes / name, std::ios::binary) << content;
    return (notes / name).string();
  }
  std::string log_subjects() const { return git(shadow(), "log --format=%s").out; }
  // A failing rev-list, as when HEAD has no commit yet, counts as 0. std::stoi stops at the
  // newline that git prints after the number.
  int commit_count() const {
    auto run = git(shadow(), "rev-list --count HEAD");
    return run.status == 0 ? std::stoi(run.out) : 0;
  }

  // Declaration order matters: notes is built from work and the service from data, so both
  // directories must be constructed first. Destruction runs the other way, ending the service
  // before them.
  TempDir data;
  TempDir work;
  fs::path notes = work.path() / "notes";
  GitService service{data.path()};
};

TEST_F(GitServiceTest, ShadowNameIsTheFolderIdentity) {
  struct stat info {};
  ASSERT_EQ(::stat(notes.c_str(), &info), 0);
  // Sixteen bytes are hashed: device number, then inode, each with its lowest byte first. An inode
  // of 0x0102 contributes 02 01 followed by six zero bytes. The step through int64_t sign-extends
  // a device type that is signed and narrower than 64 bits.
  std::string identity;
  for (uint64_t v : {static_cast<uint64_t>(static_cast<int64_t>(info.st_dev)), static_cast<uint64_t>(info.st_ino)}) {
    for (int i = 0; i < 8; ++i) identity += static_cast<char>((v >> (8 * i)) & 0xFF);
  }
  EXPECT_EQ(shadow(), data.path() / "history" / document::sha256_hex(identity));
  fs::create_directory_symlink(notes, work.path() / "link");
  // The link leads to the same device and inode as its target, so both paths must share one
  // history.
  EXPECT_EQ(service.shadow_dir_for(work.path() / "link"), shadow());
  // Searching backwards from position 0 can match only at the start, so this is a prefix test; the
  // system's wording after it may vary.
  EXPECT_EQ(generic_message([&] { service.shadow_dir_for(work.path() / "missing"); }).rfind("stat: ", 0), 0u);
  EXPECT_FALSE(fs::exists(data.path() / "history"));  // nothing is made until a repository is needed
}

TEST_F(GitServiceTest, EverySaveIsACommitTheGitCommandReads) {
  std::string a = write("a.md", "# A\n");
  std::string first = service.commit_file(a, "Auto-save");
  EXPECT_EQ(first.size(), 40u);
  // With --parents the line lists the commit and then its parents, so a lone id proves there are
  // none.
  EXPECT_EQ(git(shadow(), "rev-list --parents -n1 HEAD").out, first + "\n");  // a root commit

  write("a.md", "# A\n\nmore\n");
  std::string second = service.commit_file(a, "Auto-save");
  EXPECT_NE(second, first);
  EXPECT_EQ(git(shadow(), "rev-parse HEAD~1").out, first + "\n");
  EXPECT_EQ(git(shadow(), "log '--format=%s|%an|%ae|%cn'").out,
            "Auto-save|Wrenfold|history@wrenfold.invalid|Wrenfold\n"
            "Auto-save|Wrenfold|history@wrenfold.invalid|Wrenfold\n");
  EXPECT_EQ(git(shadow(), "show HEAD:a.md").out, "# A\n\nmore\n");
  auto fsck = git(shadow(), "fsck --strict");
  EXPECT_EQ(fsck.status, 0) << fsck.out;
  // The repository lives in the data directory, so core.worktree has to point git at the notes
  // folder. The origin file holds the same path without a line break.
  EXPECT_EQ(git(shadow(), "config core.worktree").out, notes.string() + "\n");
  EXPECT_EQ(wren::testing::read_all((shadow() / "origin").string()), notes.string());
  // The folder itself gets no git files.
  EXPECT_FALSE(fs::exists(notes / ".git"));
}

TEST_F(GitServiceTest, UnchangedSaveMakesNoCommit) {
  std::string a = write("a.md", "same\n");
  std::string first = service.commit_file(a, "Auto-save");
  log::Capture capture;
  // The skip message is logged at debug level, so the level must be lowered before the second save
  // or the capture would miss it.
  spdlog::set_level(spdlog::level::debug);
  EXPECT_EQ(service.commit_file(a, "Auto-save"), first);
  EXPECT_EQ(commit_count(), 1);
  EXPECT_TRUE(capture.contains("info wrenfold_core::git_service: Committing file: " + a + " with message: Auto-save"));
  EXPECT_TRUE(capture.contains("debug wrenfold_core::git_service: Skipping commit for " + a +
                               ": tree unchanged since HEAD"));
}

TEST_F(GitServiceTest, ASaveCommitsOnlyTheSavedFile) {
  std::string a = write("a.md", "a1\n");
  std::string b = write("b.md", "b1\n");
  service.commit_file(a, "Auto-save");
  service.commit_file(b, "Auto-save");
  // This edit is on disk but is not passed to commit_file. The save of b.md must therefore carry
  // a.md over from the previous commit as "a1" instead of picking up the folder's current state.
  write("a.md", "a2 not saved to history\n");
  write("b.md", "b2\n");
  service.commit_file(b, "Auto-save");
  EXPECT_EQ(git(shadow(), "show HEAD:a.md").out, "a1\n");
  EXPECT_EQ(git(shadow(), "show HEAD:b.md").out, "b2\n");
  EXPECT_EQ(git(shadow(), "diff --name-only HEAD~1 HEAD").out, "b.md\n");
  // A file of any kind is committed when saved.
  std::string txt = write("plain.txt", "text\n");
  service.commit_file(txt, "Auto-save");
  EXPECT_EQ(git(shadow(), "show HEAD:plain.txt").out, "text\n");
}

TEST_F(GitServiceTest, TheIndexFollowsEverySave) {
  // The quiet diff exits with 0 when index and HEAD agree. Listing the names as well rules out the
  // case where both agree but lack a file.
  auto index_matches_head = [&] {
    EXPECT_EQ(git(shadow(), "diff --cached --quiet HEAD").status, 0);
    EXPECT_EQ(git(shadow(), "ls-files").out, "a.md\nb.md\n");
  };
  std::string a = write("a.md", "# A\n");
  service.commit_file(a, "Auto-save");
  service.commit_file(write("b.md", "# B\n"), "Auto-save");
  write("a.md", "# A\n\nedited\n");
  service.commit_file(a, "Auto-save");
  index_matches_head();
  // An index that does not hold HEAD's entries is rebuilt whole by the next save.
  fs::remove(shadow() / ".git" / "index");
  write("a.md", "# A\n\nedited again\n");
  // Only a.md is saved here, yet b.md must reappear in the index too; adding just the saved file
  // to an empty index would leave b.md looking deleted.
  service.commit_file(a, "Auto-save");
  index_matches_head();
}

TEST_F(GitServiceTest, IdentityComesFromGitConfigurationWithDefaults) {
  std::string a = write("a.md", "1\n");
  wren::testing::set_global_git_config("[user]\n\tname = Ada Lovelace\n\temail = ada@example.org\n");
  service.commit_file(a, "one");
  write("a.md", "2\n");
  wren::testing::set_global_git_config("[user]\n\tname = \n\temail = ada@example.org\n");  // empty counts as missing
  service.commit_file(a, "two");
  write("a.md", "3\n");
  wren::testing::set_global_git_config("[user]\n\tname = Ada\n");
  service.commit_file(a, "three");
  // The log runs newest first. Name and email fall back separately: "two" has an empty name but
  // keeps its configured email, while "three" keeps its name and gets the default address.
  EXPECT_EQ(git(shadow(), "log '--format=%s|%an|%ae|%cn|%ce'").out,
            "three|Ada|history@wrenfold.invalid|Ada|history@wrenfold.invalid\n"
            "two|Wrenfold|ada@example.org|Wrenfold|ada@example.org\n"
            "one|Ada Lovelace|ada@example.org|Ada Lovelace|ada@example.org\n");
}

TEST_F(GitServiceTest, ConcurrentFirstSavesMakeOneRepository) {
  // A race may not show in one attempt, so it is repeated, each time with a new folder whose
  // repository does not exist yet.
  for (int round = 0; round < 4; ++round) {
    fs::path folder = work.path() / ("race" + std::to_string(round));
    fs::create_directories(folder);
    std::ofstream(folder / "a.md") << "a\n";
    std::ofstream(folder / "b.md") << "b\n";
    // Each thread writes its own slot, which needs no lock, and the slots are read after the
    // joins. The exceptions must be caught inside the threads, since one escaping a thread would
    // end the whole program.
    std::string errors[2];
    std::thread one([&] {
      try { service.commit_file((folder / "a.md").string(), "Auto-save"); } catch (const std::exception& e) { errors[0] = e.what(); }
    });
    std::thread two([&] {
      try { service.commit_file((folder / "b.md").string(), "Auto-save"); } catch (const std::exception& e) { errors[1] = e.what(); }
    });
    one.join();
    two.join();
    EXPECT_EQ(errors[0], "");
    EXPECT_EQ(errors[1], "");
    fs::path dir = service.shadow_dir_for(folder);
    // Both files in the last tree and two commits in the chain show that the second save built on
    // the first instead of replacing it.
    EXPECT_EQ(git(dir, "ls-tree --name-only HEAD").out, "a.md\nb.md\n");
    EXPECT_EQ(git(dir, "rev-list --count HEAD").out, "2\n");
  }
  // Creation itself takes no in-process lock: racing opens agree on one repository by rename.
  for (int round = 0; round < 4; ++round) {
    fs::path folder = work.path() / ("open" + std::to_string(round));
    fs::create_directories(folder);
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 6; ++t) {
      threads.emplace_back([&] {
        try { service.open_shadow_repo(folder); } catch (const std::exception&) { ++failures; }
      });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(git(service.shadow_dir_for(folder), "rev-parse --git-dir").out, ".git\n");
  }
  // Once the racing creations are over, no entry with ".init-" in its name may be left beside the
  // finished repositories.
  for (const auto& entry : fs::directory_iterator(data.path() / "history")) {
    EXPECT_EQ(entry.path().filename().string().find(".init-"), std::string::npos) << entry.path();
  }
}

TEST_F(GitServiceTest, ConcurrentSavesInOneServiceAreSerialised) {
  fs::path folder = work.path() / "busy";
  fs::create_directories(folder);
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t) {
    // The thread number is captured by value because the loop changes t while the threads run; the
    // shared objects are captured by reference and outlive the joins.
    threads.emplace_back([&, t] {
      std::string path = (folder / ("n" + std::to_string(t) + ".md")).string();
      for (int i = 0; i < 5; ++i) {
        std::ofstream(path) << t << ":" << i << "\n";
        try { service.commit_file(path, "Auto-save"); } catch (const std::exception&) { ++failures; }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures, 0);
  fs::path dir = service.shadow_dir_for(folder);
  // Four threads with five saves each make 20 commits. Each save writes new text, such as "0:0"
  // then "0:1", so none is skipped as unchanged, and a lower count would mean that a save was
  // lost.
  EXPECT_EQ(git(dir, "rev-list --count HEAD").out, "20\n");
  EXPECT_EQ(git(dir, "ls-tree --name-only HEAD").out, "n0.md\nn1.md\nn2.md\nn3.md\n");
}

TEST_F(GitServiceTest, RenamedFolderKeepsItsHistory) {
  std::string a = write("a.md", "before\n");
  service.commit_file(a, "Auto-save");
  // Taken before the rename: afterwards the old path no longer exists and shadow() could not read
  // its status. The rename keeps the folder's device and inode, so the moved folder leads to this
  // same directory.
  fs::path dir = shadow();
  fs::path moved = work.path() / "renamed";
  fs::rename(notes, moved);
  std::ofstream(moved / "a.md") << "after\n";
  service.commit_file((moved / "a.md").string(), "Auto-save");
  EXPECT_EQ(service.shadow_dir_for(moved), dir);
  EXPECT_EQ(git(dir, "rev-list --count HEAD").out, "2\n");
  EXPECT_EQ(git(dir, "config core.worktree").out, moved.string() + "\n");
  EXPECT_EQ(wren::testing::read_all((dir / "origin").string()), moved.string());
  // An empty status shows that git compares against the moved folder; with the old worktree path,
  // a.md would be listed as deleted.
  EXPECT_EQ(git(dir, "status --porcelain").out, "");
}

TEST_F(GitServiceTest, LegacyPathNamedHistoryIsMigrated) {
  // Build a history under the older path-derived name, then let the service find it.
  std::string a = write("a.md", "old\n");
  service.commit_file(a, "Old save");
  // The older name is the hash of the path text rather than of device and inode. Renaming the
  // fresh shadow to it leaves nothing under the current name, so the next save has to find and
  // move the old one.
  fs::path legacy = data.path() / "history" / document::sha256_hex(notes.string());
  fs::rename(shadow(), legacy);
  write("a.md", "new\n");
  service.commit_file(a, "Auto-save");
  EXPECT_FALSE(fs::exists(legacy));
  // Both subjects in one log prove that the old commits were taken over and not replaced by a new
  // history.
  EXPECT_EQ(log_subjects(), "Auto-save\nOld save\n");
}

TEST_F(GitServiceTest, OpenFailures) {
  // A ".git" that is no repository is reported, never recreated.
  fs::create_directories(shadow());
  std::ofstream(shadow() / ".git") << "garbage";
  std::string a = write("a.md", "x\n");
  EXPECT_EQ(generic_message([&] { service.commit_file(a, "Auto-save"); }).rfind("open shadow: ", 0), 0u);
  EXPECT_TRUE(fs::is_regular_file(shadow() / ".git"));

  // A bare file name has an empty parent path, so there is no folder to derive a history from.
  EXPECT_EQ(generic_message([&] { service.commit_file("a.md", "Auto-save"); }), "File has no parent directory");
  EXPECT_EQ(generic_message([&] { service.open_repo_for_file((work.path() / "gone" / "a.md").string()); })
                .rfind("canonicalize: ", 0),
            0u);
}

TEST_F(GitServiceTest, RelativePaths) {
  std::string a = write("a.md", "x\n");
  Repository repo = service.open_repo_for_file(a);
  EXPECT_EQ(relative_path_in_repo(repo.get(), a), fs::path("a.md"));
  fs::create_directory_symlink(notes, work.path() / "alias");
  // The path through the link has to be resolved before it is compared with the work folder; as
  // plain text it does not start with that folder.
  EXPECT_EQ(relative_path_in_repo(repo.get(), (work.path() / "alias" / "a.md").string()), fs::path("a.md"));
  EXPECT_EQ(generic_message([&] { relative_path_in_repo(repo.get(), (notes / "nope.md").string()); })
                .rfind("Failed to canonicalize path: ", 0),
            0u);
  // The file must exist, or the call would already fail while resolving the path and never reach
  // the check that it lies inside the work folder.
  std::ofstream(work.path() / "outside.md") << "o";
  EXPECT_EQ(generic_message([&] { relative_path_in_repo(repo.get(), (work.path() / "outside.md").string()); }),
            "File is not within repository workdir: " + (work.path() / "outside.md").string());
}

TEST_F(GitServiceTest, NonUtf8FolderGetsNoHistory) {
  fs::path odd = work.path() / "bad\xff";
  fs::create_directories(odd);
  // The name depends on device and inode, not on the path text, so it can be computed even for
  // this folder. Opening is what refuses it, and the message shows the byte 0xFF, which is never
  // valid in UTF-8, as the replacement character EF BF BD.
  EXPECT_NO_THROW(service.shadow_dir_for(odd));
  EXPECT_EQ(generic_message([&] { service.open_shadow_repo(odd); }),
            "Folder path is not valid UTF-8: " + work.str() + "/bad\xEF\xBF\xBD");
}

TEST_F(GitServiceTest, FindHistoryRoot) {
  fs::create_directories(work.path() / ".wren" / "history");
  fs::create_directories(notes / ".wren");
  std::ofstream(notes / ".wren" / "history") << "a file, not the folder";
  fs::create_directories(notes / "deep");
  // The search climbs from "deep". It passes over notes, where ".wren/history" is a regular file,
  // and stops at the work directory, where it is a folder.
  EXPECT_EQ(find_history_root(notes / "deep"), work.path());
  EXPECT_EQ(find_history_root(work.path()), work.path());
  EXPECT_EQ(find_history_root(std::nullopt), std::nullopt);
  EXPECT_EQ(find_history_root(data.path()), std::nullopt);
}

TEST_F(GitServiceTest, ImportedRepositoryMustExist) {
  // Opening an imported history does not create one, so the first call fails. The second finds the
  // bare repository made below, under "devices" with the same identity name as the folder's own
  // shadow.
  EXPECT_EQ(generic_message([&] { service.open_imported_repo(notes); }), "No imported history");
  fs::path dir = data.path() / "history" / "devices" / service.shadow_dir_for(notes).filename();
  ASSERT_EQ(git(work.path(), "init -q --bare '" + dir.string() + "'").status, 0);
  Repository repo = service.open_imported_repo(notes);
  EXPECT_TRUE(git_repository_is_bare(repo.get()));
}

TEST_F(GitServiceTest, CommitAllStagesTheFolderDocumentsOnly) {
  write("a.md", "a\n");
  write("b.svg", "<svg/>\n");
  write("notes.txt", "not a document\n");
  fs::create_directories(notes / "sub");
  std::ofstream(notes / "sub" / "deep.md") << "deep\n";
  Repository repo = service.open_shadow_repo(notes);
  // The result tells whether a commit was made. Of the files present, the .md and .svg directly in
  // the folder go in; the .txt and the note in the subfolder stay out. The repeated call finds the
  // same tree and returns false.
  EXPECT_TRUE(service.commit_all(repo.get(), "Before restore", nullptr, {}));
  EXPECT_EQ(git(shadow(), "ls-tree -r --name-only HEAD").out, "a.md\nb.svg\n");
  EXPECT_FALSE(service.commit_all(repo.get(), "Again", nullptr, {}));
  EXPECT_EQ(commit_count(), 1);

  // A committed non-document keeps its committed version; deleted documents leave the tree.
  service.commit_file((notes / "notes.txt").string(), "Auto-save");
  write("notes.txt", "changed\n");
  fs::remove(notes / "b.svg");
  write("a.md", "a2\n");
  // Three changes meet here: a.md is edited and gets staged, b.svg is gone and leaves the tree,
  // and notes.txt keeps its committed text although the disk differs. The saves in between used
  // another handle, so this one must see the newer HEAD.
  EXPECT_TRUE(service.commit_all(repo.get(), "Sync", nullptr, {}));
  EXPECT_EQ(git(shadow(), "ls-tree -r --name-only HEAD").out, "a.md\nnotes.txt\n");
  EXPECT_EQ(git(shadow(), "show HEAD:notes.txt").out, "not a document\n");
  EXPECT_EQ(git(shadow(), "show HEAD:a.md").out, "a2\n");
  EXPECT_EQ(git(shadow(), "fsck").status, 0);
}

TEST_F(GitServiceTest, RepoLocksAreSharedPerDirectoryAndTakenInOrder) {
  std::vector<fs::path> dirs = {data.path() / "x", data.path() / "y"};
  int inside = 0;
  EXPECT_EQ(service.with_repo_locks(dirs, [&] { return ++inside; }), 1);
  // Held while the operation runs: another thread waits for the same directory.
  std::atomic<bool> entered{false};
  // Declared outside the operation so that it can be joined after the lock is released. Joining
  // inside would hang, since the waiter needs the lock held there.
  std::thread waiter;
  service.with_repo_locks({dirs[1]}, [&] {
    waiter = std::thread([&] { service.with_repo_locks({dirs[1]}, [&] { entered = true; }); });
    // Gives the waiter time to reach the lock. If it starts late, the check below passes without
    // proving much, but it cannot fail wrongly.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(entered);
  });
  waiter.join();
  EXPECT_TRUE(entered);
  // A failure inside releases the locks and passes through.
  EXPECT_THROW(service.with_repo_locks(dirs, [] { throw WrenError::generic("boom"); }), WrenError);
  // Taking the same directories again would block if the throwing call had left them locked.
  EXPECT_EQ(service.with_repo_locks(dirs, [] { return 7; }), 7);
}

}  // namespace
}  // namespace wren::git_service
