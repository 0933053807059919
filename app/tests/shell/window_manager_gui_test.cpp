// The windows under a real window manager (metacity), as on a GNOME desktop: the document window
// draws its own title bar and gets no frame; every dialog is transient for and modal to its
// window, closes on Ctrl+W, and stays in front when the window under it is clicked.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document_window_fixture.hpp"
#include "history/change_summary_model.hpp"
#include "history/gtk/change_summary_sheet.hpp"
#include "platform/gtk_dialogs.hpp"
#include "publishing/gtk/publish_sheet.hpp"
#include "reports/app_reports.hpp"
#include "reports/gtk/error_report_sheet.hpp"
#include "reports/gtk/feedback_sheet.hpp"
#include "reports/telemetry_model.hpp"
#include "settings/gtk/settings_window.hpp"
#include "shell/gtk/app_windows.hpp"
#include "widget_lookup.hpp"
#include "window_manager.hpp"
#include "x_input.hpp"

namespace wren::app {
namespace {

using namespace std::chrono_literals;
using testing::shownToplevel;
using testing::xidOf;

// Where `window` stands in the window manager's stacking, bottom first; -1 when not managed.
long stackingIndex(GtkWindow* window) {
  const auto stack = testing::xStacking();
  const auto found = std::find(stack.begin(), stack.end(), static_cast<long>(xidOf(window)));
  return found == stack.end() ? -1 : found - stack.begin();
}

bool hasState(GtkWindow* window, const char* state) {
  const auto states = testing::xProperty(xidOf(window), "_NET_WM_STATE");
  const long atom = static_cast<long>(XInternAtom(testing::xDisplay(), state, False));
  return std::find(states.begin(), states.end(), atom) != states.end();
}

// The size of the frame the manager put `window` in: its own size when it left it unframed.
std::pair<int, int> managerFrameSize(Window window) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  XQueryTree(testing::xDisplay(), window, &root, &parent, &children, &count);
  if (children) XFree(children);
  XWindowAttributes frame{};
  XGetWindowAttributes(testing::xDisplay(), parent == root ? window : parent, &frame);
  return {frame.width, frame.height};
}

class WindowManagerGui : public testing::DocumentWindowFixture {
 protected:
  static void SetUpTestSuite() {
    startApplication("com.wrenfold.tests.windowmanager");
    manager = std::make_unique<testing::WindowManager>();
  }
  static void TearDownTestSuite() { manager.reset(); }

  void SetUp() override {
    ASSERT_TRUE(manager->running()) << "metacity did not start";
    window = makeWindow(notes.write("Note.md", "# Note\n\nSome text.\n"), notes.str());
    window->set_default_size(900, 600);
    window->present();
    ASSERT_TRUE(testing::spinUntil([&] {
      return window->get_mapped() && window->editor().isReady() && stackingIndex(GTK_WINDOW(window->gobj())) >= 0 &&
             window->is_active();
    }, 30s));
  }
  void TearDown() override {
    if (GtkWindow* settings = shownToplevel(settings_names::kWindow)) gtk_window_destroy(settings);
    summary.reset();
    window.reset();
    testing::spinFor(50ms);
  }

  // Waits until the window manager manages `dialog` and gives it the keys.
  static bool managedAndActive(GtkWindow* dialog) {
    return testing::spinUntil([&] { return stackingIndex(dialog) >= 0 && gtk_window_is_active(dialog); });
  }

  static inline std::unique_ptr<testing::WindowManager> manager;
  std::unique_ptr<DocumentWindow> window;
  std::unique_ptr<ChangeSummarySheet> summary;
};

TEST_F(WindowManagerGui, TheDocumentWindowDrawsItsOwnTitleBarAndGetsNoFrame) {
  const Window xid = xidOf(GTK_WINDOW(window->gobj()));
  // GTK's client-side decorations: the Motif hints ask for no decorations (flags carry the
  // decorations bit, the decorations field is 0), and the frame extents give the shadow's margins.
  const auto hints = testing::xProperty(xid, "_MOTIF_WM_HINTS");
  ASSERT_GE(hints.size(), 3u);
  EXPECT_TRUE(hints[0] & 2) << "the hints carry decorations";
  EXPECT_EQ(hints[2], 0) << "no decorations asked for";
  // GTK draws a shadow, and says how wide it is, only on a composited screen.
  if (gdk_display_is_composited(gdk_display_get_default())) {
    EXPECT_EQ(testing::xProperty(xid, "_GTK_FRAME_EXTENTS").size(), 4u);
  }
  // And the manager drew none around it: the window it put the document window in is no larger.
  const auto [frameWidth, frameHeight] = managerFrameSize(xid);
  XWindowAttributes own{};
  XGetWindowAttributes(testing::xDisplay(), xid, &own);
  EXPECT_EQ(frameWidth, own.width);
  EXPECT_EQ(frameHeight, own.height) << "no title bar of the manager's above the window";
}

struct DialogCase {
  const char* what;
  // Opens the dialog over `window` and answers it once shown.
  std::function<GtkWindow*(DocumentWindow&)> open;
};

GtkWindow* shownNamed(const char* name) {
  GtkWindow* shown = nullptr;
  testing::spinUntil([&] { return (shown = shownToplevel(name)) != nullptr; });
  return shown;
}

TEST_F(WindowManagerGui, EveryDialogIsTransientForAndModalToItsWindowAndCtrlWClosesIt) {
  AppModel& appModel = *app;
  const std::vector<DialogCase> cases = {
      {"Settings", [&](DocumentWindow&) { return showSettingsWindow(*application, appModel); }},
      {"About", [&](DocumentWindow&) { return GTK_WINDOW(showAboutWindow(*application)); }},
      {"Publish",
       [](DocumentWindow& w) {
         w.activate_action("win.publish");
         return shownNamed(publish_sheet_names::kSheet);
       }},
      {"Send Feedback",
       [](DocumentWindow& w) {
         w.activate_action("win.send-feedback");
         return shownNamed(feedback_form_names::kSheet);
       }},
      {"error report",
       [&](DocumentWindow&) {
         TelemetryModel& telemetry = *appModel.parts().find<AppReports>()->telemetry();
         telemetry.setTelemetryPromptEnabled(true);
         telemetry.reportError("IoError", "The disk went away.", std::nullopt);
         return shownNamed(error_report_names::kSheet);
       }},
      {"change summary",
       [this](DocumentWindow& w) {
         summary = std::make_unique<ChangeSummarySheet>(
             w, ChangeSummaryModel::create(w.model()->session(), main), [this] { summary.reset(); });
         summary->present();
         return summary->gobj();
       }},
      {"alert",
       [](DocumentWindow& w) {
         showAlert(w, "Could Not Open File", "Something went wrong.");
         return shownNamed("rt.alert");
       }},
      {"confirmation",
       [](DocumentWindow& w) {
         askToConfirm(GTK_WINDOW(w.gobj()), "Delete it?", "It cannot be undone.", "Delete", [](bool) {});
         return shownNamed("rt.alert");
       }},
  };
  const Window parent = xidOf(GTK_WINDOW(window->gobj()));
  for (const DialogCase& dialogCase : cases) {
    SCOPED_TRACE(dialogCase.what);
    GtkWindow* dialog = dialogCase.open(*window);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(managedAndActive(dialog));
    EXPECT_EQ(testing::xTransientFor(xidOf(dialog)), parent);
    EXPECT_TRUE(hasState(dialog, "_NET_WM_STATE_MODAL"));
    EXPECT_GT(stackingIndex(dialog), stackingIndex(GTK_WINDOW(window->gobj())));
    // A dialog the model owns (the error report) closes when its model lets go of it: it is gone
    // from the screen either way.
    GObject* watched = G_OBJECT(dialog);
    g_object_add_weak_pointer(watched, reinterpret_cast<gpointer*>(&dialog));
    ASSERT_TRUE(testing::xtestKey("w", true));
    EXPECT_TRUE(testing::spinUntil([&] { return !dialog || !gtk_widget_get_visible(GTK_WIDGET(dialog)); }))
        << "Ctrl+W closes it";
    if (dialog) g_object_remove_weak_pointer(G_OBJECT(dialog), reinterpret_cast<gpointer*>(&dialog));
    ASSERT_TRUE(testing::spinUntil([&] { return window->is_active(); })) << "the window gets the keys back";
  }
}

TEST_F(WindowManagerGui, AClickOnTheEditorLeavesSettingsInFront) {
  GtkWindow* settings = showSettingsWindow(*application, *app);
  ASSERT_TRUE(managedAndActive(settings));
  Gtk::Widget& editor = window->editor().widget();
  const auto point = testing::surfacePoint(editor, editor.get_width() / 2.0, editor.get_height() / 2.0);
  ASSERT_TRUE(point);
  ASSERT_TRUE(testing::clickAt(*window, point->first, point->second));
  testing::spinFor(300ms);
  EXPECT_GT(stackingIndex(settings), stackingIndex(GTK_WINDOW(window->gobj())));
  EXPECT_TRUE(gtk_window_is_active(settings)) << "Settings keeps the keys";
  // Typing goes to Settings, not to a window that ignores it: Ctrl+W closes Settings.
  ASSERT_TRUE(testing::xtestKey("w", true));
  EXPECT_TRUE(testing::spinUntil([] { return shownToplevel(settings_names::kWindow) == nullptr; }));
  EXPECT_TRUE(window->get_visible()) << "the document window stays";
}

TEST_F(WindowManagerGui, AboutAskedAgainComesForwardInsteadOfASecondOne) {
  GtkWidget* first = showAboutWindow(*application);
  ASSERT_TRUE(managedAndActive(GTK_WINDOW(first)));
  GtkWidget* again = showAboutWindow(*application);
  EXPECT_EQ(again, first);
  int abouts = 0;
  for (Gtk::Window* shown : application->get_windows()) abouts += shown->get_name() == kAboutWindowName;
  EXPECT_EQ(abouts, 1);
  gtk_window_destroy(GTK_WINDOW(first));
}

}  // namespace
}  // namespace wren::app
