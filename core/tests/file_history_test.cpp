// A file's timeline, its text at a commit and its revert, on real shadow repositories; other
// devices' versions come from an imported-history repository built here with the git command.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "crypto/blob.hpp"
#include "error.hpp"
#include "file_log_path_index.hpp"
#include "git_fixture.hpp"
#include "git_service/file_log.hpp"
#include "git_service/git_service.hpp"
#include "git_service/marker.hpp"
#include "temp_dir.hpp"

namespace wren::git_service {
namespace {
namespace fs = std::filesystem;
using wren::testing::generic_message;
using wren::testing::git;
using wren::testing::trimmed;
using wren::testing::read_all;
using wren::testing::TempDir;

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::vector<std::string> hashes(const std::vector<CommitInfo>& commits) {
  std::vector<std::string> out;
  for (const auto& commit : commits) out.push_back(commit.hash);
  return out;
}

std::vector<std::string> hashes(const FileLogWalk& walk) {
  std::vector<std::string> out;
  for (const auto& entry : walk.entries) out.push_back(entry.info.hash);
  return out;
}

// One commit of a fixture history: `file` gets `content` at `time`, or leaves the tree.
struct Change {
  int64_t time;
  std::string content;
  std::string file = "a.md";
  bool remove = false;
};

// Writes the changes as one chain of commits on `ref` of the repository at `dir` (through
// git fast-import, so long histories cost little) and answers the ids, oldest first.
std::vector<std::string> import_chain(const fs::path& dir, const std::string& ref,
                                      const std::vector<Change>& changes) {
  std::string stream;
  for (const auto& change : changes) {
    std::string message = "v " + change.content;
    stream += "commit " + ref + "\ncommitter Bea <bea@example.org> " + std::to_string(change.time) +
              " +0000\ndata " + std::to_string(message.size()) + "\n" + message + "\n";
    if (change.remove) {
      stream += "D " + change.file + "\n";
    } else {
      stream += "M 100644 inline " + change.file + "\ndata " + std::to_string(change.content.size()) + "\n" +
                change.content + "\n";
    }
  }
  fs::path script = dir / "fixture.stream";
  std::ofstream(script, std::ios::binary) << stream;
  auto run = git(dir, "fast-import --quiet < '" + script.string() + "'");
  fs::remove(script);
  EXPECT_EQ(run.status, 0) << run.out;
  return lines(git(dir, "rev-list --reverse " + ref).out);
}

class FileHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wren::testing::set_global_git_config("[user]\n\tname = Ada\n\temail = ada@example.org\n");
    fs::create_directories(notes);
  }
  std::string write(const std::string& name, const std::string& content) const {
    std::ofstream(notes / name, std::ios::binary) << content;
    return (notes / name).string();
  }
  std::string save(const std::string& name, const std::string& content) {
    return service.commit_file(write(name, content), "Auto-save");
  }
  fs::path shadow() const { return service.shadow_dir_for(notes); }
  std::string a() const { return (notes / "a.md").string(); }
  GitHistoryResult log(const std::string& path) const { return service.get_file_log(path); }
  // The plain revision walk from HEAD, bypassing the path index.
  FileLogWalk walked(const std::string& name) const {
    Repository repo = service.open_shadow_repo(notes);
    Commit head = head_commit(repo.get());
    return file_log_walk(repo.get(), *git_commit_id(head.get()), name, {});
  }
  // This folder's history replaced by the given chain.
  std::vector<std::string> import_own(const std::vector<Change>& changes) {
    service.open_shadow_repo(notes);
    std::string ref = "refs/heads/fixture-" + std::to_string(imports++);
    auto ids = import_chain(shadow(), ref, changes);
    git(shadow(), "update-ref HEAD " + ref);
    return ids;
  }
  // Makes the work folder a synced workspace with an (empty) imported-history repository.
  fs::path imported() {
    fs::create_directories(work.path() / ".wren" / "history");
    fs::path dir = data.path() / "history" / "devices" / service.shadow_dir_for(work.path()).filename();
    fs::create_directories(dir);
    git(dir, "init -q --bare");
    return dir;
  }

  TempDir data;
  TempDir work;
  fs::path notes = work.path() / "notes";
  GitService service{data.path()};
  int imports = 0;
};

TEST_F(FileHistoryTest, SavedVersionsAreListedNewestFirst) {
  std::vector<std::string> saved;
  for (const char* text : {"one\n", "two\n", "three\n"}) {
    saved.insert(saved.begin(), save("a.md", text));
    save("b.md", text);  // another file of the folder: not in a.md's timeline
  }
  save("a.md", "three\n");  // unchanged: no commit, no entry

  GitHistoryResult result = log(a());
  EXPECT_FALSE(result.truncated);
  EXPECT_EQ(hashes(result.commits), saved);
  EXPECT_EQ(hashes(result.commits), lines(git(shadow(), "log --format=%H -- a.md").out));
  auto times = lines(git(shadow(), "log --format=%ct -- a.md").out);
  for (size_t i = 0; i < result.commits.size(); ++i) {
    const CommitInfo& entry = result.commits[i];
    EXPECT_EQ(entry.message, "Auto-save");
    EXPECT_EQ(entry.author, "Ada");
    EXPECT_EQ(entry.email, "ada@example.org");
    EXPECT_EQ(std::to_string(entry.timestamp), times[i]);
    EXPECT_EQ(entry.device_label, std::nullopt);
  }
  EXPECT_EQ(hashes(walked("a.md")), saved);  // the walk and the path index agree
}

TEST_F(FileHistoryTest, ADeletionIsPartOfTheTimeline) {
  std::string added = save("a.md", "first\n");
  fs::remove(notes / "a.md");
  Repository repo = service.open_shadow_repo(notes);
  ASSERT_TRUE(service.commit_all(repo.get(), "Removed", nullptr, {}));
  std::string removed = trimmed(git(shadow(), "rev-parse HEAD").out);
  std::string again = save("a.md", "back\n");

  std::vector<std::string> expected = {again, removed, added};
  GitHistoryResult result = log(a());
  EXPECT_EQ(hashes(result.commits), expected);
  EXPECT_EQ(result.commits[1].message, "Removed");
  EXPECT_EQ(hashes(walked("a.md")), expected);
}

TEST_F(FileHistoryTest, ListsStopAtTwoHundredAndSaySo) {
  for (size_t changed : {200u, 201u}) {
    SCOPED_TRACE(changed);
    std::vector<Change> changes;
    for (size_t i = 0; i < changed; ++i) {
      changes.push_back({static_cast<int64_t>(1000 + 2 * i), "a" + std::to_string(i)});
      changes.push_back({static_cast<int64_t>(1001 + 2 * i), "b" + std::to_string(i), "b.md"});
    }
    write("a.md", "on disk\n");
    auto ids = import_own(changes);
    std::vector<std::string> newest;  // a.md's commits, newest first, at most 200
    for (size_t k = 0; k < std::min<size_t>(changed, 200); ++k) newest.push_back(ids[2 * (changed - 1 - k)]);

    GitHistoryResult result = log(a());  // through the path index, rebuilt for the new HEAD
    EXPECT_EQ(result.truncated, changed > 200);
    EXPECT_EQ(hashes(result.commits), newest);
    FileLogWalk walk = walked("a.md");
    EXPECT_EQ(walk.truncated, changed > 200);
    EXPECT_EQ(hashes(walk), newest);
  }
}

TEST_F(FileHistoryTest, AnOutdatedPathIndexIsRebuilt) {
  save("a.md", "one\n");
  // HEAD moved without the index: a commit made by the git command.
  write("a.md", "two\n");
  git(shadow(), "add a.md");
  git(shadow(), "commit -q -m Outside");
  std::string head = trimmed(git(shadow(), "rev-parse HEAD").out);
  auto index = file_log_path_index::load(shadow());
  EXPECT_NE(index.last_head, head);

  GitHistoryResult result = log(a());
  ASSERT_EQ(result.commits.size(), 2u);
  EXPECT_EQ(result.commits[0].hash, head);
  EXPECT_EQ(file_log_path_index::load(shadow()).last_head, head);

  // A damaged entry makes the stored index outdated too.
  index = file_log_path_index::load(shadow());
  index.paths["a.md"] = {"not a commit id"};
  file_log_path_index::save(index, shadow());
  EXPECT_EQ(log(a()), result);
  EXPECT_EQ(file_log_path_index::load(shadow()).paths["a.md"].front(), head);
}

TEST_F(FileHistoryTest, FoldersWithoutHistory) {
  // Never saved: the list is empty, and looking made no shadow repository and no index.
  EXPECT_EQ(log(write("a.md", "new\n")), GitHistoryResult{});
  EXPECT_FALSE(fs::exists(shadow()));

  // A folder whose path is not UTF-8 never has a history: an empty list.
  fs::path odd = work.path() / "\xff";
  fs::create_directories(odd);
  std::string odd_file = (odd / "a.md").string();
  std::ofstream(odd_file) << "x\n";
  EXPECT_EQ(log(odd_file), GitHistoryResult{});

  // A file that is not there has no listing, only the failure.
  EXPECT_EQ(generic_message([&] { log((notes / "gone.md").string()); }).rfind("Failed to canonicalize path: ", 0), 0u);
}

TEST_F(FileHistoryTest, DirtyFiles) {
  save("a.md", "saved\n");
  write(".gitignore", "ignored.md\n");
  fs::path odd = work.path() / "\xff";
  fs::create_directories(odd);
  std::ofstream(odd / "a.md") << "x\n";
  struct Case {
    std::string path;
    std::string content;  // written first when not empty
    bool dirty;
  } cases[] = {
      {a(), "", false},                               // as last committed
      {(notes / "new.md").string(), "new\n", true},   // untracked
      {(notes / "ignored.md").string(), "x\n", false},  // matched by an ignore rule
      {(odd / "a.md").string(), "", false},           // its folder can never have a history
      {a(), "changed\n", true},                       // modified
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " " + c.content);
    if (!c.content.empty()) std::ofstream(c.path) << c.content;
    EXPECT_EQ(service.is_file_dirty(c.path), c.dirty);
  }
  EXPECT_EQ(generic_message([&] { service.is_file_dirty((notes / "gone.md").string()); })
                .rfind("Failed to canonicalize path: ", 0),
            0u);
}

TEST_F(FileHistoryTest, OtherDevicesVersionsAreMergedIn) {
  write("a.md", "v3\n");
  auto own = import_own({{100, "v1\n"}, {300, "v3\n"}});
  fs::path devices = imported();
  // "aaaa" lists before "bbbb" but is labelled after it: equal times follow the labels.
  git(devices, "config wren.device-aaaa.label Laptop");
  git(devices, "config wren.device-bbbb.label Desk");
  auto laptop = import_chain(devices, "refs/wren/devices/aaaa/notes", {{100, "v1\n"}, {200, "laptop\n"}});
  auto desk = import_chain(devices, "refs/wren/devices/bbbb/notes", {{200, "desk\n"}, {250, "desk 2\n"}});
  // Neither another folder's refs nor a symbolic ref are this file's sources.
  import_chain(devices, "refs/wren/devices/aaaa/other", {{400, "elsewhere\n"}});
  git(devices, "symbolic-ref refs/wren/devices/cccc/notes refs/wren/devices/aaaa/notes");

  GitHistoryResult result = log(a());
  EXPECT_FALSE(result.truncated);
  // The laptop's copy of v1 has the same content at the same time as this device's: shown once, as ours.
  EXPECT_EQ(hashes(result.commits), (std::vector<std::string>{own[1], desk[1], desk[0], laptop[1], own[0]}));
  std::vector<std::optional<std::string>> shown;
  for (const auto& entry : result.commits) shown.push_back(entry.device_label);
  EXPECT_EQ(shown, (std::vector<std::optional<std::string>>{std::nullopt, "Desk", "Desk", "Laptop", std::nullopt}));
  EXPECT_EQ(result.commits[1].author, "Bea");
  EXPECT_EQ(result.commits[1].message, "v desk 2");

  // Imported versions are read from the imported history; this device's as before.
  EXPECT_EQ(service.get_file_content_at_commit(a(), laptop[1], nullptr), "laptop\n");
  EXPECT_EQ(service.get_file_content_at_commit(a(), own[0], nullptr), "v1\n");
}

TEST_F(FileHistoryTest, TheMergedListIsBoundedToo) {
  std::vector<Change> mine, theirs;
  for (int i = 0; i < 150; ++i) mine.push_back({1000 + 2 * i, "mine " + std::to_string(i)});
  for (int i = 0; i < 100; ++i) theirs.push_back({1001 + 2 * i, "theirs " + std::to_string(i)});
  write("a.md", "x\n");
  import_own(mine);
  fs::path devices = imported();
  import_chain(devices, "refs/wren/devices/aaaa/notes", theirs);

  GitHistoryResult result = log(a());
  EXPECT_TRUE(result.truncated);
  ASSERT_EQ(result.commits.size(), 200u);
  // Only this device's versions are newer than 1200; below it both interleave.
  EXPECT_EQ(result.commits.front().timestamp, 1298);
  EXPECT_EQ(result.commits.back().timestamp, 1050);
}

TEST_F(FileHistoryTest, ContentAtACommitAndRevert) {
  std::string v1 = save("a.md", "one\n");
  std::string v2 = save("a.md", "two\n");
  EXPECT_EQ(service.get_file_content_at_commit(a(), v1, nullptr), "one\n");
  EXPECT_EQ(service.get_file_content_at_commit(a(), v2, nullptr), "two\n");

  // The revert writes the old text and commits nothing; the commit on top is the caller's.
  service.revert_file_to_commit(a(), v1, nullptr);
  EXPECT_EQ(read_all(a()), "one\n");
  EXPECT_EQ(trimmed(git(shadow(), "rev-parse HEAD").out), v2);
  std::string restored = service.commit_file(a(), "Restored version " + v1.substr(0, 7));
  GitHistoryResult result = log(a());
  EXPECT_EQ(hashes(result.commits), (std::vector<std::string>{restored, v2, v1}));
  EXPECT_EQ(result.commits[0].message, "Restored version " + v1.substr(0, 7));
}

TEST_F(FileHistoryTest, ContentFailures) {
  std::string before = save("b.md", "b\n");
  save("a.md", "one\n");
  std::string odd_bytes = save("a.md", "bad \xC3\x28 byte\n");
  std::string unknown(40, 'e');
  struct Case {
    std::string hash;
    std::string prefix;
  } cases[] = {
      {"not hex", "Invalid commit hash: "},
      {"abc1234", "Invalid commit hash: "},  // abbreviated ids are not accepted
      {unknown + "0", "Invalid commit hash: "},
      {"", "Invalid commit hash: "},
      {before, "File not found in commit: "},
      {unknown, "Commit not found: "},  // no imported history to fall back on
      {odd_bytes, "File content is not valid UTF-8: invalid utf-8 sequence starting at byte 4"},
  };
  write("a.md", "kept\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hash);
    std::string read = generic_message([&] { service.get_file_content_at_commit(a(), c.hash, nullptr); });
    EXPECT_EQ(read.rfind(c.prefix, 0), 0u) << read;
    EXPECT_EQ(generic_message([&] { service.revert_file_to_commit(a(), c.hash, nullptr); }), read);
    EXPECT_EQ(read_all(a()), "kept\n");
  }
  // With a synced workspace but no such commit there either, the local lookup's failure stands.
  imported();
  EXPECT_EQ(generic_message([&] { service.get_file_content_at_commit(a(), unknown, nullptr); }).rfind("Commit not found: ", 0),
            0u);
}

TEST_F(FileHistoryTest, SealedVersionsOpenOnlyWithTheKey) {
  crypto::MasterKey key = crypto::MasterKey::generate();
  crypto::MasterKey other = crypto::MasterKey::generate();
  std::string plain = save("a.md", "before encryption\n");
  crypto::marker::write_enable_marker(service.open_shadow_repo(notes).get(), key, false);
  write("a.md", "secret\n");
  std::string sealed = service.commit_file(a(), "Auto-save", &key);
  EXPECT_EQ(git(shadow(), "cat-file blob " + sealed + ":a.md").out.find("secret"), std::string::npos);

  EXPECT_EQ(service.get_file_content_at_commit(a(), plain, nullptr), "before encryption\n");
  EXPECT_EQ(generic_message([&] { service.get_file_content_at_commit(a(), sealed, nullptr); }),
            "This content is encrypted and no key was provided");
  EXPECT_EQ(generic_message([&] { service.get_file_content_at_commit(a(), sealed, &other); }),
            "This is not the encryption key for this workspace");
  EXPECT_EQ(service.get_file_content_at_commit(a(), sealed, &key), "secret\n");

  write("a.md", "later\n");
  service.revert_file_to_commit(a(), sealed, &key);
  EXPECT_EQ(read_all(a()), "secret\n");
  // The timeline lists the sealed save and the plain one alike.
  EXPECT_EQ(hashes(log(a()).commits), (std::vector<std::string>{sealed, plain}));
}

}  // namespace
}  // namespace wren::git_service
