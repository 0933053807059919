// What the user sees of a window in the light and in the dark theme: screenshots of the X window
// are taken until the editor shows the theme's background, its text and the current line's colour,
// the preview the page's background for that scheme, and the heading is drawn. Both pictures are kept beside this test's executable,
// in "screenshots/appearance-light.png" and "screenshots/appearance-dark.png".
#include <adwaita.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "support/glib_scheduler.hpp"
#include "shell/gtk/style_manager.hpp"
#include "support/main_queue.hpp"
#include "support/worker_queue.hpp"
#include "temp_dir.hpp"
#include "shell/gtk/appearance_binding.hpp"
#include "document/gtk/document_window.hpp"
#include "document_window_fixture.hpp"
#include "features.hpp"
#include "webkit_support.hpp"
#include "x11_support.hpp"

namespace wren::app {
namespace {

namespace core = wrenfold_core;
namespace fs = std::filesystem;
using namespace std::chrono_literals;


class AppearanceScreenshotGui : public ::testing::Test {
 protected:
  // Runs once for the suite. The application is registered before a window is made for it, and
  // NON_UNIQUE keeps it from handing over to another running instance with the same id.
  static void SetUpTestSuite() {
    testing::startGtk();
    adw_init();
    application = Gtk::Application::create("com.wrenfold.tests.screenshot", Gio::Application::Flags::NON_UNIQUE);
    application->register_application();
  }

  // Pixel rectangles of the window's surface: the whole of `widget`, or a part of it.
  struct Box {
    int x0, y0, x1, y1;
  };
  // Maps two opposite corners of the part from the widget's coordinates to the surface's. If
  // either cannot be mapped there is no box, and the caller tries again at its next poll.
  std::optional<Box> boxOf(Gtk::Widget& widget, double x, double y, double width, double height) {
    auto from = testing::surfacePoint(widget, x, y), to = testing::surfacePoint(widget, x + width, y + height);
    if (!from || !to) return std::nullopt;
    return Box{from->first, from->second, to->first, to->second};
  }
  // A script that gives no result reads as an empty text, which the polling callers take as "not
  // yet" and not as a failure.
  std::string preview(const std::string& script) {
    return testing::evaluateToText(window->preview().webView(), script).value_or("");
  }

  // Polls screenshots until the scheme's colours and the heading show; the last one is kept.
  void expectShown(const std::string& scheme, bool dark) {
    // Reads the theme already resolved, so refreshResolvedTheme() must have run after setTheme().
    // A wrong `isDark` ends the check here, before any polling.
    const core::ThemeTokens tokens = app->appearance().resolvedTheme();
    ASSERT_EQ(tokens.isDark, dark);
    const testing::Rgb editorBg = testing::Rgb::fromHex(tokens.editorBg);
    const testing::Rgb lineHighlight = testing::Rgb::fromHex(tokens.editorLineHighlight);
    const fs::path png = testing::screenshotFolder() / ("appearance-" + scheme + ".png");
    // Overwritten by failing polls, so that a timeout can report the last known reason.
    std::string why = "no screenshot";
    const bool shown = testing::spinUntil(
        [&] {
          const auto pageBg = testing::cssRgb(preview("getComputedStyle(document.body).backgroundColor"));
          const std::string heading = preview(
              "(function () { var h = document.querySelector('#wren-content h1'); if (!h) return '';"
              " var r = h.getBoundingClientRect(); return [r.left, r.top, r.width, r.height].join(' '); })()");
          double hx = 0, hy = 0, hw = 0, hh = 0;
          // The script gives an empty text while there is no h1. sscanf then does not return 4,
          // and the poll ends before the box is used.
          if (!pageBg || std::sscanf(heading.c_str(), "%lf %lf %lf %lf", &hx, &hy, &hw, &hh) != 4) {
            why = "the preview has no heading yet";
            return false;
          }
          // The expected page colour is read from the page itself, so a preview still in the old
          // scheme would match its own background. This test of light against dark is what rules
          // that out.
          if (testing::looksDark(*pageBg) != dark) {
            why = "the preview page is not in the " + scheme + " scheme";
            return false;
          }
          Gtk::Widget& editorView = window->editor().widget();
          Gtk::Widget& previewView = window->preview().widget();
          // A 20 by 20 patch starting at half the width, 40 above the bottom: in a view 600 wide
          // and 700 high it covers x 300 to 320 and y 660 to 680. The note has only three lines,
          // so plain background is expected there.
          const auto editorCorner = boxOf(editorView, editorView.get_width() / 2.0, editorView.get_height() - 40, 20, 20);
          // The top 60 units over four fifths of the width, where the first lines of the note and
          // the current line are.
          const auto editorTop = boxOf(editorView, 0, 0, editorView.get_width() * 0.8, 60);
          // Starts 10 from the left and 30 above the bottom, so the patch ends 10 short of the
          // lower edge, below the short note's text.
          const auto previewCorner = boxOf(previewView, 10, previewView.get_height() - 30, 20, 20);
          const auto headingBox = boxOf(previewView, hx, hy, hw, hh);
          const auto shot = testing::Screenshot::take(*window, png.string());
          // Leaves `why` as it was, so a timeout here shows the reason of an earlier poll, or "no
          // screenshot" if there was none.
          if (!shot || !editorCorner || !editorTop || !previewCorner || !headingBox) return false;
          if (!shot->contains(editorCorner->x0, editorCorner->y0, editorCorner->x1, editorCorner->y1, editorBg)) {
            why = "the editor does not show " + tokens.editorBg + " (at " + std::to_string(editorCorner->x0) + "," +
                  std::to_string(editorCorner->y0) + ")";
            return false;
          }
          // Needs both: the highlight colour somewhere in the strip, and at least 40 for the ink
          // measured against the editor's background.
          if (!shot->contains(editorTop->x0, editorTop->y0, editorTop->x1, editorTop->y1, lineHighlight) ||
              shot->inkIn(editorTop->x0, editorTop->y0, editorTop->x1, editorTop->y1, editorBg) < 40) {
            why = "the editor does not show its text and current line in " + tokens.editorLineHighlight;
            return false;
          }
          if (!shot->contains(previewCorner->x0, previewCorner->y0, previewCorner->x1, previewCorner->y1, *pageBg)) {
            why = "the preview does not show its page background";
            return false;
          }
          // The heading's own rectangle must hold ink as well. An h1 in the page's DOM does not
          // prove that it has been painted.
          if (shot->inkIn(headingBox->x0, headingBox->y0, headingBox->x1, headingBox->y1, *pageBg) < 40) {
            why = "the heading is not drawn";
            return false;
          }
          return true;
        },
        30s);
    EXPECT_TRUE(shown) << scheme << ": " << why << "; last screenshot " << png;
  }

  // Static because the suite's set-up registers it once; each test gets its own AppModel and
  // window.
  static inline Glib::RefPtr<Gtk::Application> application;
  wren::testing::TempDir appData, notes;
  std::shared_ptr<AppModel> app = std::make_shared<AppModel>(appData.str());
  StyleManager styleManager;
  // Takes the app and the style manager by reference, so it is declared after both and destroyed
  // before them.
  AppearanceBinding binding{*app, styleManager};
  GlibScheduler scheduler;
  GlibMainQueue main;
  WorkerQueue workers{1};
  // Last, so the window goes first on destruction, while the scheduler, the queues and the app it
  // was given still exist.
  std::unique_ptr<DocumentWindow> window;
};

TEST_F(AppearanceScreenshotGui, LightAndDarkThemesShowTheirColoursAndTheHeading) {
  // The first line becomes the h1 that expectShown() looks for.
  const std::string note = notes.write("Harbour.md", "# Harbour Lights\n\nBoats come in at dusk.\n");
  testing::installAppParts(*application, *app, scheduler, main, workers);
  window = makeDocumentWindow(
      application, EditorServices{app->core(), scheduler, main, workers, coreRenderer(app->core()), *app}, note,
      notes.str());
  window->set_default_size(1100, 720);
  window->present();
  // Split mode puts the editor and the preview on screen together, and every screenshot examines
  // both.
  window->panels().setViewMode(PanelState::split);

  app->appearance().setTheme(core::AppTheme{core::AppTheme::Light{}});
  app->refreshResolvedTheme();
  expectShown("light", false);
  EXPECT_FALSE(styleManager.isDark());

  // The switch reaches the open pages in place: the editor page is never rebuilt.
  testing::evaluateToText(window->editor().webView(), "window.__stillTheSamePage = true; 'ok'");
  app->appearance().setTheme(core::AppTheme{core::AppTheme::Dark{}});
  app->refreshResolvedTheme();
  // The polling matters here: the views start out showing the light theme, and the dark one
  // reaches them some time after the call.
  expectShown("dark", true);
  EXPECT_TRUE(styleManager.isDark());
  // The mark is a plain global of the page, so a reload would have lost it and this would read
  // "undefined".
  EXPECT_EQ(testing::evaluateToText(window->editor().webView(), "String(window.__stillTheSamePage)"), "true");

  // So does the font size.
  app->appearance().setFontSize(19);
  // Polled because the size reaches the pages asynchronously. The preview carries it as an inline
  // style on the body, while the editor is asked for Monaco's own option.
  EXPECT_TRUE(testing::spinUntil([&] { return preview("document.body.style.fontSize") == "19px"; }));
  EXPECT_TRUE(testing::spinUntil([&] {
    return testing::evaluateToText(window->editor().webView(),
                                   "String(window.editor.getOption(monaco.editor.EditorOption.fontSize))") == "19";
  }));
  EXPECT_EQ(testing::evaluateToText(window->editor().webView(), "String(window.__stillTheSamePage)"), "true");
}

}  // namespace
}  // namespace wren::app
