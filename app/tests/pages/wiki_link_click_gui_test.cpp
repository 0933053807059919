// A wiki link clicked with the pointer in a window's preview: the missing note is created beside
// the open one and opened, an existing note opens in the same window.
#include <adwaita.h>
#include <gtest/gtest.h>

#include "support/glib_scheduler.hpp"
#include "support/main_queue.hpp"
#include "support/worker_queue.hpp"
#include "temp_dir.hpp"
#include "document/gtk/document_window.hpp"
#include "document_window_fixture.hpp"
#include "features.hpp"
#include "webkit_support.hpp"
#include "x11_support.hpp"

namespace wren::app {
namespace {

using wren::testing::read_all;

// The window is built over the members above it, so it is declared last: members are destroyed in
// reverse order, and the window goes before the queues, the scheduler, the app model and the two
// folders.
class WikiLinkClickGui : public ::testing::Test {
 protected:
  // Runs once for the suite, so the tests share one application. NON_UNIQUE keeps the registration
  // from handing over to another running process with the same id.
  static void SetUpTestSuite() {
    testing::startGtk();
    adw_init();
    application = Gtk::Application::create("com.wrenfold.tests.wikiclick", Gio::Application::Flags::NON_UNIQUE);
    application->register_application();
  }

  // A script that gives no value reads as "", the same as an empty text, so callers poll for the
  // text they expect.
  std::string preview(const std::string& script) {
    return testing::evaluateToText(window->preview().webView(), script).value_or("");
  }
  std::string openFile() { return window->model()->session()->getDocumentState().filePath.value_or(""); }

  // Clicks the middle of the preview's link with this text, as the user would.
  void clickLink(const std::string& text) {
    // The answer is read as "x y": from "120 45", stoi stops at the space and gives 120, and the
    // part after the space gives 45. The lambda keeps the last answer in `where`, and empty means
    // the link is not on the page yet. A failed ASSERT here leaves only this helper, not the test
    // that called it.
    const std::string rect = testing::previewLinkCentreScript(text);
    std::string where;
    ASSERT_TRUE(testing::spinUntil([&] { return !(where = preview(rect)).empty(); })) << "no link " << text;
    const int x = std::stoi(where), y = std::stoi(where.substr(where.find(' ') + 1));
    // The script's point is relative to the preview, while the click is sent to the window, so it
    // is converted first.
    const auto point = testing::surfacePoint(window->preview().widget(), x, y);
    ASSERT_TRUE(point);
    ASSERT_TRUE(testing::clickAt(*window, point->first, point->second));
  }

  static inline Glib::RefPtr<Gtk::Application> application;
  wren::testing::TempDir appData, notes;
  std::shared_ptr<AppModel> app = std::make_shared<AppModel>(appData.str());
  GlibScheduler scheduler;
  GlibMainQueue main;
  WorkerQueue workers{1};
  std::unique_ptr<DocumentWindow> window;
};

TEST_F(WikiLinkClickGui, ClickedLinksCreateAndOpenNotesInTheSameWindow) {
  // Only Other.md exists beside the open note; "Brand New" has no file until its link is clicked.
  const std::string current = notes.write("Current.md", "# Current\n\nGo to [[Brand New]] or [[Other]].\n");
  const std::string other = notes.write("Other.md", "# Other\n\nArrived here.\n");
  testing::installAppParts(*application, *app, scheduler, main, workers);
  window = makeDocumentWindow(
      application, EditorServices{app->core(), scheduler, main, workers, coreRenderer(app->core()), *app}, current,
      notes.str());
  window->set_default_size(1000, 700);
  window->present();
  window->panels().setViewMode(PanelState::previewOnly);
  // The page loads asynchronously, so the click waits until both links are rendered. The count
  // comes back as text, hence "2".
  ASSERT_TRUE(testing::spinUntil([&] { return preview("document.querySelectorAll('#wren-content a').length") == "2"; }));

  clickLink("Brand New");
  const std::string created = notes.str() + "/Brand New.md";
  ASSERT_TRUE(testing::spinUntil([&] { return openFile() == created; }));
  EXPECT_EQ(read_all(created), "# Brand New\n\n");
  EXPECT_TRUE(testing::spinUntil([&] { return preview("document.getElementById('wren-content').textContent").find("Brand New") != std::string::npos; }));
  EXPECT_EQ(window->get_title(), "Brand New.md");

  // The created note holds no link, so a count of 2 shows that the preview is back on Current.md
  // and not still on the last page.
  window->model()->openPath(current);
  ASSERT_TRUE(testing::spinUntil([&] { return preview("document.querySelectorAll('#wren-content a').length") == "2"; }));
  clickLink("Other");
  // The session's path and the rendered page are waited for separately, since the path can change
  // before the preview does.
  ASSERT_TRUE(testing::spinUntil([&] { return openFile() == other; }));
  EXPECT_TRUE(testing::spinUntil([&] { return preview("document.getElementById('wren-content').textContent").find("Arrived here.") != std::string::npos; }));
  EXPECT_EQ(read_all(current), "# Current\n\nGo to [[Brand New]] or [[Other]].\n") << "nothing else written";
}

}  // namespace
}  // namespace wren::app
