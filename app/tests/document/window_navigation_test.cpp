// A window's back and forward through the notes it opened, on the real core.
#include <gtest/gtest.h>

#include <filesystem>

#include "view_model_fixture.hpp"

namespace wren::app {
namespace {

namespace fs = std::filesystem;

// Every note's text is its own name, so the text in the model tells which note is open. Navigation
// goes through go(), which settles each step before the next begins.
class WindowNavigationTest : public ::testing::Test, public testing::ViewModelFixture {
 protected:
  void SetUp() override {
    for (const char* name : {"A", "B", "C", "D"}) paths[name] = notes.write(std::string(name) + ".md", name);
    model = makeModel();
  }
  void go(const char* name) {
    model->navigate(paths[name]);
    settle();
  }
  // The history as file stems, oldest first, which makes "A", "B" easy to compare.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& path : model->history().entries()) out.push_back(fs::path(path).stem().string());
    return out;
  }
  std::string current() const { return model->markdownText(); }

  std::map<std::string, std::string> paths;
  std::shared_ptr<EditorViewModel> model;
};

TEST_F(WindowNavigationTest, BackTwiceThenANewNoteDropsTheForwardPart) {
  go("A");
  go("B");
  go("C");
  model->goBack();
  settle();
  EXPECT_EQ(current(), "B");
  model->goBack();
  settle();
  EXPECT_EQ(current(), "A");
  model->goForward();
  settle();
  EXPECT_EQ(current(), "B");
  model->goBack();
  settle();
  // At this point the list is A, B, C with the position on A. Going to D cuts off everything
  // behind A, so B and C are dropped and D is the last entry, with nothing ahead of it.
  go("D");
  EXPECT_EQ(names(), (std::vector<std::string>{"A", "D"}));
  EXPECT_TRUE(model->history().canGoBack());
  EXPECT_FALSE(model->history().canGoForward());
}

TEST_F(WindowNavigationTest, TheCurrentNoteIsNotAddedTwiceAndAFailedBackKeepsTheIndex) {
  go("A");
  go("B");
  go("B");
  EXPECT_EQ(names(), (std::vector<std::string>{"A", "B"}));
  // With its file gone, A can't be opened. The position must move only once a note has really
  // opened, so it stays on B (index 1 of A, B) and A remains in the list.
  fs::remove(paths["A"]);
  model->goBack();
  settle();
  EXPECT_EQ(current(), "B");
  EXPECT_EQ(model->history().index(), 1);
  EXPECT_TRUE(model->history().canGoBack());
}

TEST_F(WindowNavigationTest, ANewNoteClearsTheList) {
  go("A");
  go("B");
  // An untitled document has no path to list, and the earlier notes are forgotten along with it.
  model->newDocument();
  settle();
  EXPECT_TRUE(model->history().entries().empty());
  EXPECT_FALSE(model->history().canGoBack());
  EXPECT_FALSE(model->history().canGoForward());
}

TEST_F(WindowNavigationTest, LeavingADirtyUntitledNoteAsksFirst) {
  go("A");
  go("B");
  model->newDocument();
  settle();
  // Leaving the untitled document is free here, as it has no edits and no guard has been set yet.
  go("A");
  model->newDocument();
  settle();
  model->editorTextDidChange("unsaved thoughts");
  std::vector<std::function<void()>> asked;
  model->setLeaveGuard([&](std::function<void()> leave) { asked.push_back(std::move(leave)); });
  // The guard holds this navigation back, so settling changes neither the text nor the history
  // until the stored function is called.
  go("B");
  ASSERT_EQ(asked.size(), 1u) << "switching away from the untitled note asks";
  EXPECT_EQ(current(), "unsaved thoughts");
  asked[0]();  // the user lets it go
  settle();
  EXPECT_EQ(current(), "B");
  // A is gone because newDocument() cleared the list, and the untitled document never had an
  // entry.
  EXPECT_EQ(names(), (std::vector<std::string>{"B"}));
}

}  // namespace
}  // namespace wren::app
