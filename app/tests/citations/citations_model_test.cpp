// The bibliography and citation style of the process, on the real core: a file that does not
// parse keeps the previous one, and every change renders each live window's preview again (each
// window joins the app's model as its citations are installed).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "citations/citations_model.hpp"
#include "view_model_fixture.hpp"

namespace wren::app {
namespace {

using namespace std::chrono_literals;

class CitationsModelTest : public ::testing::Test, public testing::ViewModelFixture {
 protected:
  // A window whose renders are counted.
  std::shared_ptr<EditorViewModel> countedWindow() {
    addAppParts();
    auto window = EditorViewModel::create(EditorServices{app->core(), clock, main, workers,
                                                         [this](const std::string&, wrenfold_core::DocumentKind) {
                                                           ++renders;
                                                           return std::string("<p></p>");
                                                         },
                                                         *app});
    citations.registerWindow(window);  // as the window's citations install does
    return window;
  }
  // Renders that run once 200 ms have passed.
  int rendersAfterTheWait() {
    const int before = renders;
    clock.advance(200ms);
    for (int i = 0; i < 2000 && renders == before; ++i) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(20ms);
    main.drain();
    return renders - before;
  }

  CitationsModel& citations = ViewModelFixture::citations();
  std::atomic<int> renders{0};
};

TEST_F(CitationsModelTest, ABadFileKeepsThePreviousFileAndCountWithItsMessage) {
  const std::string good = notes.write("refs.bib",
                                       "@book{knuth, author = {Donald Knuth}, title = {TAOCP}, year = {1968}}\n"
                                       "@book{lamport, author = {Leslie Lamport}, title = {LaTeX}, year = {1986}}\n");
  citations.setBibliography(good);
  ASSERT_EQ(citations.errorMessage(), std::nullopt);
  EXPECT_EQ(citations.bibliographyPath(), good);
  EXPECT_EQ(citations.entryCount(), 2u);

  citations.setBibliography(notes.write("broken.bib", "@book{oops, title = {never closed\n"));
  EXPECT_EQ(citations.errorMessage(), "broken.bib could not be parsed as BibLaTeX.");
  EXPECT_EQ(citations.bibliographyPath(), good);
  EXPECT_EQ(citations.entryCount(), 2u);
}

TEST_F(CitationsModelTest, ClearingRendersEveryLiveWindowAgainAndSkipsClosedOnes) {
  auto first = countedWindow();
  auto second = countedWindow();
  auto closed = countedWindow();
  closed.reset();
  settle();
  rendersAfterTheWait();  // the windows' own first renders

  citations.clearBibliography();
  EXPECT_EQ(citations.bibliographyPath(), std::nullopt);
  EXPECT_EQ(citations.entryCount(), 0u);
  EXPECT_EQ(rendersAfterTheWait(), 2);
}

TEST_F(CitationsModelTest, StoredPreferencesWithoutAStyleChooseApaAndNoFileShowsNoMessage) {
  citations.applyPreferences();
  EXPECT_EQ(citations.selectedStyle(), "APA");
  EXPECT_EQ(citations.entryCount(), 0u);
  EXPECT_EQ(citations.errorMessage(), std::nullopt);
  EXPECT_FALSE(citations.availableStyles().empty());
}

}  // namespace
}  // namespace wren::app
