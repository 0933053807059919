// What the stored preferences give the first window of a new process: its workspace (with the
// sidebar's tree), the bibliography with its entries, the citation style and the daily-note
// folder and template; and what a stored bibliography that cannot be used leaves behind.
#include <gtest/gtest.h>

#include <filesystem>

#include "sidebar/workspace_model.hpp"
#include "view_model_fixture.hpp"

namespace wren::app {
namespace {

namespace core = wrenfold_core;

constexpr char kTwoEntries[] =
    "@book{knuth, author = {Donald Knuth}, title = {The Art of Computer Programming}, year = {1968}}\n"
    "@book{lamport, author = {Leslie Lamport}, title = {LaTeX}, year = {1986}}\n";

class PreferencesRestoreTest : public ::testing::Test, public testing::ViewModelFixture {
 protected:
  // Writes the preferences as an earlier run left them, then starts the process's model anew.
  void startWith(const std::function<void(core::UserPreferences&)>& stored) {
    {
      core::WrenCore earlier(appData.str());
      auto prefs = earlier.getPreferences();
      stored(prefs);
      earlier.savePreferences(prefs);
    }
    app = std::make_shared<AppModel>(appData.str());
  }
};

TEST_F(PreferencesRestoreTest, TheFirstWindowGetsTheWorkspaceBibliographyStyleAndDailyNoteSettings) {
  notes.write("Inbox/first.md", "# First\n");
  const std::string bibliography = notes.write("refs.bib", kTwoEntries);
  const std::string style = app->core()->availableCitationStyles().back();
  ASSERT_NE(style, "APA");
  startWith([&](core::UserPreferences& prefs) {
    prefs.workspacePath = notes.str();
    prefs.bibliographyPath = bibliography;
    prefs.citationStyle = style;
    prefs.dailyNotes = {"Journal", "Templates/day.md"};
  });

  auto window = makeModel();
  settle();
  EXPECT_TRUE(window->hasWorkspace());
  EXPECT_EQ(window->session()->getWorkspaceRoot(), notes.str());
  EXPECT_EQ(window->dailyNotes().folder(), "Journal");
  EXPECT_EQ(window->dailyNotes().templatePath(), "Templates/day.md");

  CitationsModel& citations = ViewModelFixture::citations();
  EXPECT_EQ(citations.bibliographyPath(), bibliography);
  EXPECT_EQ(citations.entryCount(), 2u);
  EXPECT_EQ(citations.selectedStyle(), style);
  EXPECT_EQ(citations.errorMessage(), std::nullopt);
  EXPECT_NE(app->core()->renderPreviewBody("See [@knuth].", core::DocumentKind::markdown).find("Knuth"),
            std::string::npos);

  // The sidebar lists the restored folder.
  auto workspace = WorkspaceModel::create(window, BackgroundServices{clock, workers, main});
  ASSERT_TRUE(testing::drainUntil(main, [&] { return workspace->tree().has_value(); }));
  EXPECT_EQ(workspace->tree()->absolutePath, notes.str());

  // Only the first window applies them: a file changed behind the app's back since does not
  // reach the app-wide model when another window opens.
  auto changedBehind = app->core()->getPreferences();
  changedBehind.citationStyle = "APA";
  app->core()->savePreferences(changedBehind);
  auto second = makeModel();
  settle();
  EXPECT_EQ(citations.selectedStyle(), style);
  EXPECT_TRUE(second->hasWorkspace());
}

TEST_F(PreferencesRestoreTest, NothingStoredGivesNoWorkspaceNoBibliographyAndApa) {
  startWith([](core::UserPreferences&) {});
  auto window = makeModel();
  settle();
  EXPECT_FALSE(window->hasWorkspace());
  EXPECT_EQ(citations().bibliographyPath(), std::nullopt);
  EXPECT_EQ(citations().entryCount(), 0u);
  EXPECT_EQ(citations().selectedStyle(), "APA");
  EXPECT_EQ(citations().errorMessage(), std::nullopt);
}

TEST_F(PreferencesRestoreTest, AStoredBibliographyThatCannotBeUsedSaysWhyAndKeepsItsPath) {
  struct Case {
    const char* what;
    const char* content;  // none: the file is gone
    bool bookmarked;
    const char* message;
  };
  const Case cases[] = {
      {"gone, picked through the chooser", nullptr, true,
       "Could not access the bibliography file \u2014 pick it again below."},
      {"gone, never picked here", nullptr, false, "Could not read the bibliography file \u2014 pick it again below."},
      {"no longer BibLaTeX", "@book{oops, title = {never closed\n", true,
       "Could not read the bibliography file \u2014 pick it again below."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = (notes.path() / "refs.bib").string();
    std::filesystem::remove(path);
    if (c.content) notes.write("refs.bib", c.content);
    std::filesystem::remove(BookmarkStore::chooseFolder(appData.path()) / "bookmarks.json");
    if (c.bookmarked) BookmarkStore(BookmarkStore::chooseFolder(appData.path())).saveBookmark(path);
    startWith([&](core::UserPreferences& prefs) { prefs.bibliographyPath = path; });
    auto window = makeModel();
    settle();
    EXPECT_EQ(citations().errorMessage(), c.message);
    EXPECT_EQ(citations().bibliographyPath(), path);
    EXPECT_EQ(citations().entryCount(), 0u);
  }
}

}  // namespace
}  // namespace wren::app
