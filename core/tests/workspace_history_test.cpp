// The workspace timeline and history search over real shadow repositories, checked against
// what the stock git command reads from them.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "error.hpp"
#include "git_fixture.hpp"
#include "git_service/git_service.hpp"
#include "workspace_fixture.hpp"

namespace wren::git_service {
namespace {
namespace fs = std::filesystem;
using wren::testing::commit_at;
using wren::testing::generic_message;
using wren::testing::git;
using wren::testing::trimmed;

// Each folder has a shadow repository of its own. commit(folder, seconds) records a version in
// that folder's repository and returns its id, and shadow(folder) tells the git command where to
// read it. The folder "" is the workspace root.
class WorkspaceHistoryTest : public wren::testing::WorkspaceFixture {};

TEST_F(WorkspaceHistoryTest, TimelineOfTheRootAndASubfolder) {
  write("a.md", "a\n");
  write("b.svg", "<svg/>\n");
  write("notes/2024/c.md", "c\n");
  std::string first_root = commit("", 100, "  First\n\n");
  std::string sub = commit("notes/2024", 200);
  write("a.md", "a2\n");
  // The extension is not a tracked one, so the commit below must count a.md alone, although this
  // file is new as well.
  write("notes.txt", "not tracked\n");
  std::string second_root = commit("", 300);

  auto history = service.get_workspace_history(root.string());
  EXPECT_FALSE(history.truncated);
  ASSERT_EQ(history.commits.size(), 3u);
  const auto& newest = history.commits[0];
  // A timeline id is the commit id, "#", and the folder relative to the root. The root folder is
  // empty, so its ids end in "#". Workspace restore takes this same form.
  EXPECT_EQ(newest.hash, second_root + "#");
  EXPECT_EQ(newest.folder, "");
  EXPECT_EQ(newest.timestamp, 300);
  EXPECT_EQ(newest.message, "Auto-save");
  EXPECT_EQ(newest.files_changed, 1u);
  EXPECT_EQ(newest.sample_paths, std::vector<std::string>{(root / "a.md").string()});

  EXPECT_EQ(history.commits[1].hash, sub + "#notes/2024");
  EXPECT_EQ(history.commits[1].folder, "notes/2024");
  EXPECT_EQ(history.commits[1].sample_paths, std::vector<std::string>{(root / "notes/2024/c.md").string()});

  // The first commit lists every document as added; the message is trimmed.
  EXPECT_EQ(history.commits[2].hash, first_root + "#");
  EXPECT_EQ(history.commits[2].message, "First");
  EXPECT_EQ(history.commits[2].files_changed, 2u);
  // The root's repository holds only its own two commits. The one at 200 lives in the repository
  // of notes/2024, and only the timeline joins them by time.
  EXPECT_EQ(trimmed(git(shadow(""), "rev-list HEAD").out), second_root + "\n" + first_root);

  // rfind from position 0 gives 0 only when the message begins with the prefix, so the text after
  // it is left open.
  EXPECT_EQ(generic_message([&] { service.get_workspace_history((root / "missing").string()); }).rfind("canonicalize: ", 0),
            0u);
}

TEST_F(WorkspaceHistoryTest, ManyFilesAreCountedAndSampled) {
  // Starting at 100 keeps three digits in each name, so name order equals number order: the files
  // are n100 to n124, and a sample of 20 must end at n119.
  for (int i = 0; i < 25; ++i) write("n" + std::to_string(100 + i) + ".md", "x\n");
  std::string id = commit("", 100);
  auto history = service.get_workspace_history(root.string());
  ASSERT_EQ(history.commits.size(), 1u);
  EXPECT_EQ(history.commits[0].files_changed, 25u);
  ASSERT_EQ(history.commits[0].sample_paths.size(), 20u);
  EXPECT_EQ(history.commits[0].sample_paths.front(), (root / "n100.md").string());
  EXPECT_EQ(history.commits[0].sample_paths.back(), (root / "n119.md").string());
  // The empty format drops the commit header, which leaves one line per changed file for wc to
  // count.
  EXPECT_EQ(std::stoi(git(shadow(""), "show --name-only --format= " + id + " | wc -l").out), 25);
}

TEST_F(WorkspaceHistoryTest, SameSecondCommitsKeepFolderOrder) {
  write("a/x.md", "x\n");
  write("b/y.md", "y\n");
  // b is committed first, so neither creation order nor its reverse by accident of time decides:
  // both commits carry second 500, and only the folder order can put a before b.
  std::string in_b = commit("b", 500);
  std::string in_a = commit("a", 500);
  auto history = service.get_workspace_history(root.string());
  ASSERT_EQ(history.commits.size(), 2u);
  EXPECT_EQ(history.commits[0].hash, in_a + "#a");
  EXPECT_EQ(history.commits[1].hash, in_b + "#b");
}

// Two folders share one cap; each folder's newest commit changes no document (a marker-only
// commit), so it is counted but not listed.
TEST_F(WorkspaceHistoryTest, TheWalkCapCoversAllFoldersTogether) {
  // Writes a new number into the note before each commit, so each one changes a document and is
  // listed. The times run from 1000 to 1000 + count - 1, the same range start for both folders.
  auto fill = [&](const std::string& folder, int count) {
    auto repo = service.open_shadow_repo(root / folder);
    for (int i = 0; i < count; ++i) {
      write(folder + "/n.md", std::to_string(i));
      commit_at(repo.get(), "Auto-save", 1000 + i);
    }
  };
  auto marker_commit = [&](const std::string& folder) {
    // The new commit reuses the tree of HEAD and has HEAD as its parent, so it differs from it in
    // no file. The identity is given on the command line, so the machine's git settings do not
    // matter.
    std::string commit = trimmed(git(shadow(folder), "-c user.name=Ada -c user.email=ada@example.org commit-tree HEAD^{tree} -p HEAD -m Marker").out);
    git(shadow(folder), "update-ref HEAD " + commit);
  };
  fs::create_directories(root / "a");
  fs::create_directories(root / "b");
  // With the marker commits the two walks meet 599 + 1 and 399 + 1 commits, 1000 together. That
  // exactly fills the cap, and a full cap alone must not be reported as truncated.
  fill("a", 599);
  marker_commit("a");
  fill("b", 399);
  marker_commit("b");
  ASSERT_EQ(trimmed(git(shadow("a"), "rev-list --count HEAD").out), "600");
  ASSERT_EQ(trimmed(git(shadow("b"), "rev-list --count HEAD").out), "400");

  auto history = service.get_workspace_history(root.string());
  EXPECT_FALSE(history.truncated);
  // The two marker commits use up the cap but are not listed: 1000 - 2 = 998.
  EXPECT_EQ(history.commits.size(), 998u);

  // This is the 1001st commit. a is walked first and takes 600, which leaves 400 for the 401
  // commits of b.
  write("b/n.md", "one more");
  commit_at(service.open_shadow_repo(root / "b").get(), "Auto-save", 5000);
  history = service.get_workspace_history(root.string());
  EXPECT_TRUE(history.truncated);
  // b's walk met its newest commit first and lost its oldest one.
  EXPECT_EQ(history.commits.size(), 998u);
  EXPECT_EQ(history.commits.front().timestamp, 5000);
  EXPECT_EQ(history.commits.back().timestamp, 1000);
  // Both folders have a commit at second 1000, and b's would sort after a's. Finding a at the end
  // shows that b's was the one dropped.
  EXPECT_EQ(history.commits.back().folder, "a");
}

TEST_F(WorkspaceHistoryTest, SearchReportsEachLineAtItsOldestCommit) {
  std::vector<std::string> commits;
  for (int i = 0; i < 10; ++i) {
    // The version line makes each of the ten commits a real change, while the matching line stays
    // the same in all of them. It must be reported once, at second 100, and not ten times.
    write("a.md", "# Title\n\n  The Quick fox  \nversion " + std::to_string(i) + "\n");
    commits.push_back(commit("", 100 + i));
  }
  write("notes/b.md", "\r\nthe quick fox\r\n");
  commit("notes", 50);

  auto results = service.search_history(root.string(), "QUICK", 100);
  EXPECT_FALSE(results.truncated);
  ASSERT_EQ(results.hits.size(), 2u);
  const auto& in_a = results.hits[0];
  EXPECT_EQ(in_a.file_path, (root / "a.md").string());
  EXPECT_EQ(in_a.commit_hash, commits.front());
  // The git command lists the commits oldest first here, which confirms the reported id without
  // relying on the ids collected above.
  EXPECT_EQ(in_a.commit_hash, trimmed(git(shadow(""), "rev-list --reverse HEAD | head -1").out));
  EXPECT_EQ(in_a.commit_timestamp, 100);
  EXPECT_EQ(in_a.line_number, 3u);
  EXPECT_EQ(in_a.snippet, "The Quick fox");
  EXPECT_FALSE(in_a.deleted_since);
  EXPECT_EQ(results.hits[1].file_path, (root / "notes/b.md").string());
  EXPECT_EQ(results.hits[1].line_number, 2u);
  EXPECT_EQ(results.hits[1].snippet, "the quick fox");
  // The same text in letter case of its own is another line of the second file.
  write("notes/b.md", "the quick fox\nTHE QUICK FOX\n");
  commit("notes", 60);
  results = service.search_history(root.string(), "quick", 100);
  // Hits are told apart by exact text although the query ignores case. They come with later times
  // first: 100 for a.md, then 60 and 50 for the two spellings in b.md.
  ASSERT_EQ(results.hits.size(), 3u);
  EXPECT_EQ(results.hits[1].snippet, "THE QUICK FOX");
  EXPECT_EQ(results.hits[1].commit_timestamp, 60);

  // What the working copy no longer holds exactly is reported as deleted.
  write("a.md", "The  Quick fox\n");
  write("notes/b.md", "the quick fox\n");
  // Nothing was committed since the last search, so the flags can change only by comparing with
  // the files on disk.
  results = service.search_history(root.string(), "quick", 100);
  ASSERT_EQ(results.hits.size(), 3u);
  EXPECT_TRUE(results.hits[0].deleted_since);   // a.md: inner spacing differs
  EXPECT_TRUE(results.hits[1].deleted_since);   // b.md: upper-case line is gone
  EXPECT_FALSE(results.hits[2].deleted_since);  // b.md: still there
  EXPECT_EQ(results.hits[2].snippet, "the quick fox");
}

TEST_F(WorkspaceHistoryTest, SearchEdgeQueries) {
  write("a.md", "one two\nthree\n");
  commit("", 100);
  // An empty query gives the default result, with no hits and no truncation, instead of matching
  // each line.
  EXPECT_EQ(service.search_history(root.string(), "", 10), HistorySearchResults{});
  // A single space is a real query and is not trimmed away: it finds "one two" but not "three".
  auto spaced = service.search_history(root.string(), " ", 10);
  ASSERT_EQ(spaced.hits.size(), 1u);
  EXPECT_EQ(spaced.hits[0].snippet, "one two");
  auto none = service.search_history(root.string(), "three", 0);
  EXPECT_TRUE(none.hits.empty());
  // With a limit of 0 the match cannot be returned, and the flag says that something was left out.
  // The absent word below leaves it unset.
  EXPECT_TRUE(none.truncated);
  EXPECT_EQ(service.search_history(root.string(), "absent", 10), HistorySearchResults{});
  // A missing root is an empty result for the search, whereas the timeline throws for it.
  EXPECT_EQ(service.search_history((root / "missing").string(), "three", 10), HistorySearchResults{});
}

// Reading makes no history: only the first committed version of a folder does.
TEST_F(WorkspaceHistoryTest, LookingAtNotesAndTimelinesMakesNoHistory) {
  // The notes lie in four folders and none is committed, so a reader that created a repository on
  // access would leave a trace in the history directory.
  for (const char* note : {"a.md", "notes/b.md", "notes/2024/c.md", "archive/d.md"}) write(note, "words\n");
  auto histories = [&] {
    std::vector<std::string> names;
    std::error_code error;
    // The overload with an error code gives an empty range when the history directory does not
    // exist, which is the expected state before the first commit.
    for (const auto& entry : fs::directory_iterator(service.history_dir(), error)) names.push_back(entry.path().filename());
    return names;
  };
  // The last reader asks for a commit that does not exist. generic_message takes in the error, so
  // the loop goes on to the check.
  const std::vector<std::function<void()>> readers = {
      [&] { service.get_workspace_history(root.string()); },
      [&] { service.search_history(root.string(), "words", 10); },
      [&] { service.get_file_log(path("notes/b.md")); },
      [&] { service.is_file_dirty(path("notes/2024/c.md")); },
      [&] { service.key_id_for_file(path("archive/d.md")); },
      [&] { service.encryption_status(root.string()); },
      [&] { service.encryption_preflight(root.string()); },
      [&] { generic_message([&] { service.get_file_content_at_commit(path("a.md"), std::string(40, 'a'), nullptr); }); },
  };
  for (size_t i = 0; i < readers.size(); ++i) {
    readers[i]();
    // Checked after each reader and not once at the end, so a failure names the reader that made
    // the history.
    EXPECT_EQ(histories(), std::vector<std::string>{}) << "reader " << i;
  }
  // With no history yet: nothing recorded, so the note is not recorded as it is.
  EXPECT_TRUE(service.get_file_log(path("notes/b.md")).commits.empty());
  // A note that was never committed counts as dirty, since no recorded version matches it.
  EXPECT_TRUE(service.is_file_dirty(path("notes/b.md")));
  EXPECT_EQ(service.encryption_preflight(root.string()).versions_to_reseal, 0u);

  service.commit_file(path("notes/b.md"), "Auto-save");
  // The readers now run over one folder with a history and three without. Only the folder of the
  // committed note may have one afterwards.
  for (const auto& reader : readers) reader();
  ASSERT_EQ(histories().size(), 1u);
  EXPECT_EQ(histories().front(), shadow("notes").filename());
  EXPECT_FALSE(service.is_file_dirty(path("notes/b.md")));
}

}  // namespace
}  // namespace wren::git_service
