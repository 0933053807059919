// A window's workspace as the sidebar sees it, on the real core: the tree once a folder opens,
// and the backlinks and tags refreshed after the note's text reaches the core or it is saved; the
// tree following the folders whose entries changed, and only those, with every folder watched.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "sidebar/workspace_model.hpp"
#include "view_model_fixture.hpp"

namespace wren::app {
namespace {

using namespace std::chrono_literals;

// Time and the main thread's queue are driven by hand here: delayed work comes due when a test
// advances `clock`, and results posted to `main` arrive when it is drained. A test that skips
// either step sees the old state.
class WorkspaceModelTest : public ::testing::Test, public testing::ViewModelFixture {
 protected:
  void SetUp() override {
    target = notes.write("Target.md", "# Target\n");
    notes.write("Linker.md", "# Linker\nSee [[Target]].\n");
    notes.write("sub/Deep.md", "# Deep\n");
    window = makeModel();
    workspace = WorkspaceModel::create(window, {clock, workers, main});
  }
  // Drains the main queue between checks because results from the workers are delivered there, on
  // the test's own thread. It gives up after 5000 rounds of at least 1 ms, so about five seconds
  // or more, and then asks once more so that the last drain counts.
  template <class Done>
  bool waitFor(Done done) {
    for (int i = 0; i < 5000 && !done(); ++i) {
      main.drain();
      std::this_thread::sleep_for(1ms);
    }
    return done();
  }
  // Sorted, so the tests don't depend on the order in which the core returns links.
  std::vector<std::string> backlinkTitles() const {
    std::vector<std::string> titles;
    for (const auto& link : workspace->links().backlinks()) titles.push_back(link.sourceTitle);
    std::sort(titles.begin(), titles.end());
    return titles;
  }

  std::string target;
  std::shared_ptr<EditorViewModel> window;
  // Declared after `window`, so its reference is released first.
  std::shared_ptr<WorkspaceModel> workspace;
};

// The listing arrives asynchronously, so the tree is still absent right after the call and has to
// be waited for.
TEST_F(WorkspaceModelTest, OpeningAFolderShowsItsTree) {
  EXPECT_FALSE(workspace->tree());
  window->openWorkspace(notes.str());
  ASSERT_TRUE(waitFor([&] { return workspace->tree().has_value(); }));
  std::vector<std::string> names;
  for (const auto& child : workspace->tree()->children) names.push_back(child.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Linker.md", "Target.md", "sub"}));
}

// Each new linking note is written straight to disk, which by itself refreshes nothing in this
// test; the step after it, a commit or a save, is what brings it in.
TEST_F(WorkspaceModelTest, BacklinksAndTagsFollowCommitsAndSaves) {
  window->openWorkspace(notes.str());
  window->navigate(target);
  settle();
  clock.advance(400ms);
  ASSERT_TRUE(waitFor([&] { return !workspace->links().backlinks().empty(); }));
  EXPECT_EQ(backlinkTitles(), (std::vector<std::string>{"Linker"}));

  // Another note starts linking here; the next commit of this note's text asks again.
  notes.write("Second.md", "# Second\n[[Target]] #fresh\n");
  // Two delays follow one another: the edit has to reach the core before the links are asked for
  // again, so the clock moves 150 ms, settles, and only then moves the other 400 ms.
  window->editorTextDidChange("# Target\nedited\n");
  clock.advance(150ms);
  settle();
  clock.advance(400ms);
  ASSERT_TRUE(waitFor([&] { return workspace->links().backlinks().size() == 2; }));
  EXPECT_EQ(backlinkTitles(), (std::vector<std::string>{"Linker", "Second"}));
  ASSERT_TRUE(waitFor([&] { return !workspace->links().tagIndex().empty(); }));
  // "Second.md" holds the only tag in the folder, so the first entry must be its.
  EXPECT_EQ(workspace->links().tagIndex()[0].tag, "fresh");

  notes.write("Third.md", "# Third\n[[Target]]\n");
  window->save();
  settle();
  clock.advance(400ms);
  EXPECT_TRUE(waitFor([&] { return workspace->links().backlinks().size() == 3; })) << "a save asks again";
}

// Nothing signals that a request was not made, so the test lets a full second pass, longer than
// the 400 ms the other tests allow for links, before it looks.
TEST_F(WorkspaceModelTest, AnUntitledNoteHasNoBacklinks) {
  window->openWorkspace(notes.str());
  window->newDocument();
  settle();
  clock.advance(1s);
  main.drain();
  EXPECT_TRUE(workspace->links().backlinks().empty());
}

TEST_F(WorkspaceModelTest, ATreeThatCannotBeReadSaysSoAndLeavesTheWindowWithoutAWorkspace) {
  // A folder of its own, so that deleting it leaves the fixture's notes alone.
  wren::testing::TempDir doomed;
  doomed.write("Note.md", "# Note\n");
  window->openWorkspace(doomed.str());
  // The tree has to load once first; otherwise the alert could come from the opening and not from
  // the refresh.
  ASSERT_TRUE(waitFor([&] { return workspace->tree().has_value(); }));
  EXPECT_TRUE(window->hasWorkspace());
  std::filesystem::remove_all(doomed.path());
  workspace->refresh();
  ASSERT_TRUE(waitFor([&] { return !alerts.empty(); }));
  EXPECT_TRUE(alerts[0].starts_with("Could Not Load Workspace: ")) << alerts[0];
  EXPECT_FALSE(window->hasWorkspace());
}

TEST_F(WorkspaceModelTest, ARefreshWithoutAFolderSaysNothing) {
  workspace->refresh();
  settle();
  clock.advance(1s);
  main.drain();
  EXPECT_TRUE(alerts.empty());
  EXPECT_FALSE(workspace->tree());
}

// Keeps the tree's own order, unlike the sorted names above, so comparisons with it also check
// that folders come before files.
std::vector<std::string> childNames(const wrenfold_core::WorkspaceNode& folder) {
  std::vector<std::string> names;
  for (const auto& child : folder.children) names.push_back(child.name);
  return names;
}

// Looks at direct children only. The pointer goes into the folder passed in, so it must not be
// kept once the tree changes.
const wrenfold_core::WorkspaceNode* childNamed(const wrenfold_core::WorkspaceNode& folder, const std::string& name) {
  for (const auto& child : folder.children) {
    if (child.name == name) return &child;
  }
  return nullptr;
}

// The test stands in for the file watcher: it records the callback given for each folder and calls
// it by hand, so which changes are reported, and when, is exact.
TEST_F(WorkspaceModelTest, TheTreeFollowsOnlyTheFoldersWhoseEntriesChangedAndWatchesEveryFolder) {
  // Each watch is an entry of `watched` for as long as the model holds its handle.
  auto watches = std::make_shared<std::map<std::string, std::function<void(const std::string&, bool)>>>();
  auto& watched = *watches;
  // Set before the folder is opened, so that the first listing already registers its watches here.
  workspace->setFolderWatch([watches](const std::string& folder, auto changed) {
    (*watches)[folder] = std::move(changed);
    // A shared pointer built from null with a deleter still runs that deleter when its last owner
    // lets go. That makes the handle's lifetime visible: dropping it removes the folder's entry
    // from the map.
    return std::shared_ptr<void>(nullptr, [watches, folder](void*) { watches->erase(folder); });
  });
  window->openWorkspace(notes.str());
  ASSERT_TRUE(waitFor([&] { return workspace->tree().has_value(); }));
  const std::string root = notes.str(), sub = (notes.path() / "sub").string();
  const auto watchedFolders = [&] {
    std::set<std::string> folders;
    for (const auto& entry : watched) folders.insert(entry.first);
    return folders;
  };
  EXPECT_EQ(watchedFolders(), (std::set<std::string>{root, sub}));

  int changes = 0;
  auto counted = workspace->treeChanged.connect([&] { ++changes; });
  notes.write("sub/New.md", "# New\n");
  notes.write("Added/In.md", "# In\n");
  notes.write("Unannounced.md", "# Not reported\n");  // no event names it
  // The flag is true when an entry came or went and false when only a file's content changed.
  watched[sub]("New.md", true);
  watched[root]("Added", true);
  watched[sub]("Deep.md", false);  // a content change alone lists nothing
  // Reports are gathered until this delay has passed, so the two folders that need listing, root
  // and "sub", lead to a single `treeChanged`.
  clock.advance(WorkspaceModel::kFollowDelay);
  ASSERT_TRUE(waitFor([&] { return changes == 1; }));
  const auto& tree = *workspace->tree();
  // "Unannounced.md" appears because a listing reads the folder's entries afresh and does not just
  // add the reported name.
  EXPECT_EQ(childNames(tree), (std::vector<std::string>{"Added", "sub", "Linker.md", "Target.md", "Unannounced.md"}))
      << "the root was listed again for Added";
  ASSERT_TRUE(childNamed(tree, "Added"));
  EXPECT_EQ(childNames(*childNamed(tree, "Added")), std::vector<std::string>{"In.md"}) << "a new folder is read whole";
  EXPECT_EQ(childNames(*childNamed(tree, "sub")), (std::vector<std::string>{"Deep.md", "New.md"}));
  EXPECT_EQ(watchedFolders(), (std::set<std::string>{root, sub, (notes.path() / "Added").string()}));

  // A folder deleted goes from the tree and its watch ends.
  std::filesystem::remove_all(notes.path() / "sub");
  // The parent reports the removal, since the deleted folder's name is an entry of the root.
  watched[root]("sub", true);
  clock.advance(WorkspaceModel::kFollowDelay);
  ASSERT_TRUE(waitFor([&] { return changes == 2; }));
  EXPECT_FALSE(childNamed(*workspace->tree(), "sub"));
  EXPECT_EQ(watchedFolders(), (std::set<std::string>{root, (notes.path() / "Added").string()}));
  // The slot refers to the local `changes`, and the model outlives this function, so the
  // connection must end here.
  counted.disconnect();
}

// Restoring works on the note shown in this window, so the model opens the note first and reverts
// only if that succeeded. The first half covers the opening, the second a note that another window
// already has.
TEST_F(WorkspaceModelTest, RestoreThisVersionRevertsOnlyANoteThatOpenedHere) {
  window->openWorkspace(notes.str());
  window->navigate(target);
  settle();
  // Each round saves a distinct text, so the history gains two versions to choose between.
  for (const char* text : {"# Target\nfirst\n", "# Target\nsecond\n"}) {
    window->editorTextDidChange(text);
    window->save();
    settle();
  }
  const auto history = window->session()->getGitHistory().commits;
  ASSERT_GE(history.size(), 2u);
  // The newest commit comes first, so index 1 is the one before the last save, holding "first".
  const std::string firstVersion = history[1].hash;
  const std::string linker = (notes.path() / "Linker.md").string();
  // Moves away from the target, so that the restore has to open it again.
  window->navigate(linker);
  settle();

  // Opening and restoring each take a new generation: from 5, the open alone would give 6, and the
  // check below asks for at least 7.
  const auto generation = window->documentGeneration();
  workspace->restoreVersion(target, firstVersion);
  settle();
  EXPECT_EQ(window->documentPath(), target);
  EXPECT_EQ(window->markdownText(), "# Target\nfirst\n");
  // The restored note is saved as restored: the window takes it as a new document, shows it
  // saved, and a save adds no version.
  EXPECT_GT(window->documentGeneration(), generation + 1) << "the open, then the restore";
  EXPECT_FALSE(window->hasUnsavedChanges());
  EXPECT_EQ(window->windowTitle(), "Target.md");
  const auto versions = window->session()->getGitHistory().commits.size();
  // The save is made on purpose with nothing unsaved; an equal commit count shows that the
  // restored text was already recorded.
  window->save();
  settle();
  EXPECT_EQ(window->session()->getGitHistory().commits.size(), versions);

  // A note shown by another window is not this window's to restore.
  auto other = makeModel();
  other->openPath(linker);
  settle();
  window->navigate(target);
  settle();
  // The refused restore must change neither this window's note and text nor the other note's file
  // on disk, so all three are compared.
  const std::string shown = window->markdownText();
  workspace->restoreVersion(linker, firstVersion);
  settle();
  EXPECT_EQ(window->documentPath(), target);
  EXPECT_EQ(window->markdownText(), shown);
  EXPECT_EQ(wren::testing::read_all(linker), "# Linker\nSee [[Target]].\n");
}

}  // namespace
}  // namespace wren::app
