// A window's workspace as the sidebar sees it, on the real core: the tree once a folder opens,
// and the backlinks and tags refreshed after the note's text reaches the core or it is saved.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "sidebar/workspace_model.hpp"
#include "view_model_fixture.hpp"

namespace wren::app {
namespace {

using namespace std::chrono_literals;

class WorkspaceModelTest : public ::testing::Test, public testing::ViewModelFixture {
 protected:
  void SetUp() override {
    target = notes.write("Target.md", "# Target\n");
    notes.write("Linker.md", "# Linker\nSee [[Target]].\n");
    notes.write("sub/Deep.md", "# Deep\n");
    window = makeModel();
    workspace = WorkspaceModel::create(window, {clock, workers, main});
  }
  template <class Done>
  bool waitFor(Done done) {
    for (int i = 0; i < 5000 && !done(); ++i) {
      main.drain();
      std::this_thread::sleep_for(1ms);
    }
    return done();
  }
  std::vector<std::string> backlinkTitles() const {
    std::vector<std::string> titles;
    for (const auto& link : workspace->links().backlinks()) titles.push_back(link.sourceTitle);
    std::sort(titles.begin(), titles.end());
    return titles;
  }

  std::string target;
  std::shared_ptr<EditorViewModel> window;
  std::shared_ptr<WorkspaceModel> workspace;
};

TEST_F(WorkspaceModelTest, OpeningAFolderShowsItsTree) {
  EXPECT_FALSE(workspace->tree());
  window->openWorkspace(notes.str());
  ASSERT_TRUE(waitFor([&] { return workspace->tree().has_value(); }));
  std::vector<std::string> names;
  for (const auto& child : workspace->tree()->children) names.push_back(child.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Linker.md", "Target.md", "sub"}));
}

TEST_F(WorkspaceModelTest, BacklinksAndTagsFollowCommitsAndSaves) {
  window->openWorkspace(notes.str());
  window->navigate(target);
  settle();
  clock.advance(400ms);
  ASSERT_TRUE(waitFor([&] { return !workspace->links().backlinks().empty(); }));
  EXPECT_EQ(backlinkTitles(), (std::vector<std::string>{"Linker"}));

  // Another note starts linking here; the next commit of this note's text asks again.
  notes.write("Second.md", "# Second\n[[Target]] #fresh\n");
  window->editorTextDidChange("# Target\nedited\n");
  clock.advance(150ms);
  settle();
  clock.advance(400ms);
  ASSERT_TRUE(waitFor([&] { return workspace->links().backlinks().size() == 2; }));
  EXPECT_EQ(backlinkTitles(), (std::vector<std::string>{"Linker", "Second"}));
  ASSERT_TRUE(waitFor([&] { return !workspace->links().tagIndex().empty(); }));
  EXPECT_EQ(workspace->links().tagIndex()[0].tag, "fresh");

  notes.write("Third.md", "# Third\n[[Target]]\n");
  window->save();
  settle();
  clock.advance(400ms);
  EXPECT_TRUE(waitFor([&] { return workspace->links().backlinks().size() == 3; })) << "a save asks again";
}

TEST_F(WorkspaceModelTest, AnUntitledNoteHasNoBacklinks) {
  window->openWorkspace(notes.str());
  window->newDocument();
  settle();
  clock.advance(1s);
  main.drain();
  EXPECT_TRUE(workspace->links().backlinks().empty());
}

TEST_F(WorkspaceModelTest, ATreeThatCannotBeReadSaysSoAndLeavesTheWindowWithoutAWorkspace) {
  wren::testing::TempDir doomed;
  doomed.write("Note.md", "# Note\n");
  window->openWorkspace(doomed.str());
  ASSERT_TRUE(waitFor([&] { return workspace->tree().has_value(); }));
  EXPECT_TRUE(window->hasWorkspace());
  std::filesystem::remove_all(doomed.path());
  workspace->refresh();
  ASSERT_TRUE(waitFor([&] { return !alerts.empty(); }));
  EXPECT_TRUE(alerts[0].starts_with("Could Not Load Workspace: ")) << alerts[0];
  EXPECT_FALSE(window->hasWorkspace());
}

TEST_F(WorkspaceModelTest, RestoreThisVersionRevertsOnlyANoteThatOpenedHere) {
  window->openWorkspace(notes.str());
  window->navigate(target);
  settle();
  for (const char* text : {"# Target\nfirst\n", "# Target\nsecond\n"}) {
    window->editorTextDidChange(text);
    window->save();
    settle();
  }
  const auto history = window->session()->getGitHistory().commits;
  ASSERT_GE(history.size(), 2u);
  const std::string firstVersion = history[1].hash;
  const std::string linker = (notes.path() / "Linker.md").string();
  window->navigate(linker);
  settle();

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
  window->save();
  settle();
  EXPECT_EQ(window->session()->getGitHistory().commits.size(), versions);

  // A note shown by another window is not this window's to restore.
  auto other = makeModel();
  other->openPath(linker);
  settle();
  window->navigate(target);
  settle();
  const std::string shown = window->markdownText();
  workspace->restoreVersion(linker, firstVersion);
  settle();
  EXPECT_EQ(window->documentPath(), target);
  EXPECT_EQ(window->markdownText(), shown);
  EXPECT_EQ(wren::testing::read_all(linker), "# Linker\nSee [[Target]].\n");
}

}  // namespace
}  // namespace wren::app
