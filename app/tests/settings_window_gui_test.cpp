// The settings window as the user meets it under X: Ctrl+, from an editor window opens it on that
// window's tab, each tab is shown (screenshots kept, light and dark, in "screenshots/settings-*"),
// it follows the active window and shows its notice without one; and a theme made in the theme
// editor recolours the open preview and editor, then is saved and selected.
#include <adwaita.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "dialog_support.hpp"
#include "document_window_fixture.hpp"
#include "platform/gtk_style_manager.hpp"
#include "settings/gtk/appearance_page.hpp"
#include "settings/gtk/settings_window.hpp"
#include "settings/gtk/theme_editor_sheet.hpp"
#include "shell/gtk/appearance_binding.hpp"
#include "webkit_support.hpp"
#include "widget_lookup.hpp"
#include "x11_support.hpp"
#include "x_input.hpp"

namespace wren::app {
namespace {

namespace core = wrenfold_core;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A visible top-level window so named, or null.
GtkWindow* toplevel(const char* name) {
  // GTK owns this list, so it isn't released here.
  GListModel* toplevels = gtk_window_get_toplevels();
  for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
    auto* window = static_cast<GtkWidget*>(g_list_model_get_item(toplevels, i));
    // g_list_model_get_item() hands over a reference. It can be dropped at once because GTK holds
    // its own on an open window, so the pointer returned is borrowed and goes stale once the
    // window is destroyed.
    g_object_unref(window);
    // The visibility check lets callers use a null result to mean "closed", even if a hidden
    // window still exists. A widget without a name of its own reports its class name, so the
    // string is not built from null.
    if (gtk_widget_get_visible(window) && std::string(gtk_widget_get_name(window)) == name) return GTK_WINDOW(window);
  }
  return nullptr;
}

// Searches from the given window down by widget name and returns a borrowed pointer, or null if
// nothing matches. Most callers pass the result straight to GTK, so there the widget has to exist
// already.
GtkWidget* inside(GtkWindow* root, const std::string& name) {
  Gtk::Widget* found = testing::findNamed(*Glib::wrap(GTK_WIDGET(root)), name);
  return found ? found->gobj() : nullptr;
}

std::string visiblePage(GtkWindow* settings) {
  // GTK may return null for the name; the empty string keeps the comparisons in the tests valid.
  const char* name = adw_preferences_window_get_visible_page_name(ADW_PREFERENCES_WINDOW(settings));
  return name ? name : "";
}

class SettingsWindowGui : public testing::DocumentWindowFixture {
 protected:
  // Runs once for the suite: the tests share one application and its accelerators, while the
  // handlers below are made anew for each test.
  static void SetUpTestSuite() {
    startApplication("com.wrenfold.tests.settings");
    installAccelerators(*application);
  }
  SettingsWindowGui() {
    // The settings action must be in handlers before install() puts them on the application under
    // "app".
    addSettingsAction(handlers, *application, *app);
    handlers.install(*application, "app");
  }
  ~SettingsWindowGui() override {
    // None of the fixture's members owns the settings window, so it would stay open and the next
    // test's toplevel() would find it. This body runs before the members are destroyed, so the
    // window goes while the handlers and the binding still exist; the short spin lets the main
    // loop finish the teardown.
    if (GtkWindow* settings = toplevel(settings_names::kWindow)) gtk_window_destroy(settings);
    testing::spinFor(50ms);
  }

  // Writes a small note named after the window and waits until the window is mapped and its editor
  // ready, as clicks and keys before that could be lost. A timeout records a failure but still
  // returns the window.
  std::unique_ptr<DocumentWindow> openReady(const std::string& note) {
    auto window = makeWindow(notes.write(note, "# " + note + "\n\nSome text.\n"), notes.str());
    window->set_default_size(1000, 700);
    window->presentWhenReady();
    EXPECT_TRUE(testing::spinUntil([&] { return window->get_mapped() && window->editor().isReady(); }, 30s));
    return window;
  }
  GtkWindow* pressCtrlComma(DocumentWindow& window) {
    // The shortcut goes to whichever window has the keyboard focus, so clicking into this window's
    // editor is what makes its tab the one that opens.
    EXPECT_TRUE(testing::focusAndClick(window, window.editor().widget()));
    EXPECT_TRUE(testing::chord("comma", {"Control_L"}));
    GtkWindow* settings = nullptr;
    // The condition stores the window as it finds it. After a timeout the result is null, which is
    // why callers assert on it before going on.
    EXPECT_TRUE(testing::spinUntil([&] { return (settings = toplevel(settings_names::kWindow)) != nullptr; }));
    return settings;
  }
  // Polls screenshots of the settings window until the tab's own mark is drawn on a background of
  // the scheme's lightness: the theme's accent swatch, or the font-size slider's accent fill.
  void screenshot(GtkWindow* settings, const std::string& tab, bool dark) {
    // One file for each tab and scheme, such as "settings-appearance-dark.png". Each poll writes
    // it again, so the last attempt is what remains to look at after a failure.
    const fs::path png = testing::screenshotFolder() / ("settings-" + tab + (dark ? "-dark" : "-light") + ".png");
    Gtk::Window& window = *Glib::wrap(settings);
    const bool appearance = tab == "appearance";
    // The mark for the appearance tab is read from the theme in force and so changes between light
    // and dark; the general tab's is one fixed colour for both.
    const testing::Rgb mark = appearance ? testing::Rgb::fromHex(app->appearance().resolvedTheme().accent)
                                         : testing::Rgb{0x35, 0x84, 0xe4};
    std::string why = "not shown";
    const bool shown = testing::spinUntil(
        [&] {
          GtkWidget* marker = inside(settings, appearance ? "rt.settings.swatch.accent" : "rt.settings.fontSize");
          // An unmapped marker has no place on screen, so its corners are asked for after this
          // check.
          if (visiblePage(settings) != tab || !marker || !gtk_widget_get_mapped(marker)) return false;
          Gtk::Widget& markWidget = *Glib::wrap(marker);
          // The marker's top left and bottom right corners in the window's surface coordinates,
          // which bound the area searched for its colour.
          const auto from = testing::surfacePoint(markWidget, 0, 0);
          const auto to = testing::surfacePoint(markWidget, markWidget.get_width(), markWidget.get_height());
          const auto shot = testing::Screenshot::take(window, png.string());
          if (!shot || !from || !to) return false;
          if (!shot->contains(from->first, from->second, to->first, to->second, mark)) {
            why = "the tab's mark is not drawn";
            return false;
          }
          // Near the bottom left corner, below the groups: the window's own background.
          const bool darkBackground = testing::looksDark(shot->at(12, window.get_height() - 16));
          // Set before the comparison is known; it is read when the whole wait fails, and then
          // names the last thing that was wrong.
          why = "the background is not " + std::string(dark ? "dark" : "light");
          return darkBackground == dark;
        },
        20s);
    EXPECT_TRUE(shown) << tab << (dark ? " dark: " : " light: ") << why << ", last screenshot " << png;
  }

  ActionHandlers handlers;
  StyleManager styleManager;
  // Holds references to the app and the style manager, so it is declared after styleManager and
  // destroyed before it. It is what carries a theme change in the app over to the widgets.
  AppearanceBinding binding{*app, styleManager};
};

TEST_F(SettingsWindowGui, CtrlCommaOpensTheWindowsTabAndEveryTabShowsLightAndDark) {
  auto window = openReady("Harbour.md");
  // Chosen before the shortcut is pressed, so the page that opens can be checked against this
  // window's state.
  window->panels().setSettingsTab(PanelState::SettingsTab::general);
  GtkWindow* settings = pressCtrlComma(*window);
  ASSERT_TRUE(settings);
  EXPECT_EQ(visiblePage(settings), "general");
  EXPECT_TRUE(inside(settings, "rt.folderSync.sharing")) << "the folder sync section is hosted";

  for (bool dark : {false, true}) {
    // Light and then Dark are set outright, so the result doesn't depend on the desktop's own
    // setting. The refresh is needed before screenshot() reads the accent.
    app->appearance().setTheme(dark ? core::AppTheme{core::AppTheme::Dark{}} : core::AppTheme{core::AppTheme::Light{}});
    app->refreshResolvedTheme();
    // General comes last, so it is the tab the panel state must hold when the loops are done.
    for (const char* tab : {"appearance", "general"}) {
      adw_preferences_window_set_visible_page_name(ADW_PREFERENCES_WINDOW(settings), tab);
      screenshot(settings, tab, dark);
    }
  }
  // Choosing a tab writes the window's panel state; the window's state moves the tab.
  EXPECT_EQ(window->panels().settingsTab(), PanelState::SettingsTab::general);
  // The other direction: the state is changed in code and the page must already have moved when
  // the call returns, hence no waiting.
  window->panels().setSettingsTab(PanelState::SettingsTab::appearance);
  EXPECT_EQ(visiblePage(settings), "appearance");
  // A tab not built yet opens the first.
  window->panels().setSettingsTab(PanelState::SettingsTab::publishing);
  EXPECT_EQ(visiblePage(settings), "appearance");
}

TEST_F(SettingsWindowGui, TheControlsFollowTheActiveWindowAndANoticeStandsInForNone) {
  auto first = openReady("First.md");
  auto second = openReady("Second.md");
  // Two different tabs, so the visible page tells which of the windows the settings follow.
  first->panels().setSettingsTab(PanelState::SettingsTab::general);
  second->panels().setSettingsTab(PanelState::SettingsTab::appearance);

  GtkWindow* settings = pressCtrlComma(*first);
  ASSERT_TRUE(settings);
  EXPECT_TRUE(testing::spinUntil([&] { return visiblePage(settings) == "general"; }));

  ASSERT_TRUE(testing::focusAndClick(*second, second->editor().widget()));
  // Activation passes through the X server and arrives later, so the page is polled for, not read
  // straight after the click.
  EXPECT_TRUE(testing::spinUntil([&] { return visiblePage(settings) == "appearance"; }))
      << "still showing " << visiblePage(settings);
  // The outside-change picker writes the active window's preference, not the other's.
  ASSERT_TRUE(testing::focusAndClick(*first, first->editor().widget()));
  EXPECT_TRUE(testing::spinUntil([&] { return visiblePage(settings) == "general"; }));
  GtkWidget* merge = inside(settings, "outsideChangeMergePicker");
  ASSERT_TRUE(merge);
  // Selecting row 1 in code takes the same path as a choice by the user: it reaches the first
  // window's model as "review", while the second stays on "automatic".
  adw_combo_row_set_selected(ADW_COMBO_ROW(merge), 1);
  EXPECT_EQ(first->model()->outsideChangeMerge(), core::OutsideChangeMerge::review);
  EXPECT_EQ(second->model()->outsideChangeMerge(), core::OutsideChangeMerge::automatic);

  // With both document windows destroyed the settings window itself stays open and swaps its
  // controls for the notice.
  first.reset();
  second.reset();
  EXPECT_TRUE(testing::spinUntil([&] { return inside(settings, settings_names::kNotice) != nullptr; }));
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(inside(settings, settings_names::kNotice))),
               "Open a document window to change its settings.");
}

TEST_F(SettingsWindowGui, AThemeMadeInTheEditorRecoloursTheOpenPreviewAndIsSavedAndSelected) {
  auto window = openReady("Lagoon.md");
  app->appearance().setTheme(core::AppTheme{core::AppTheme::Light{}});
  app->refreshResolvedTheme();
  // Split view puts the preview and the editor side by side, so one screenshot can check both.
  window->panels().setViewMode(PanelState::split);
  // Asks the page itself for its computed background. The evaluation can fail and the answer may
  // not be a colour, so each caller tests the result before using it.
  const auto pageBackground = [&] {
    return testing::cssRgb(testing::evaluateToText(window->preview().webView(), "getComputedStyle(document.body).backgroundColor")
                      .value_or(""));
  };
  // Waits for a light page first; only then does a dark one later show that the theme editor
  // changed it.
  ASSERT_TRUE(testing::spinUntil([&] { auto bg = pageBackground(); return bg && !testing::looksDark(*bg); }, 30s));

  GtkWindow* settings = pressCtrlComma(*window);
  ASSERT_TRUE(settings);
  adw_preferences_window_set_visible_page_name(ADW_PREFERENCES_WINDOW(settings), "appearance");
  // Emitting the signal stands in for the user activating the row.
  g_signal_emit_by_name(inside(settings, appearance_names::kCustomise), "activated");
  GtkWindow* sheet = nullptr;
  ASSERT_TRUE(testing::spinUntil([&] { return (sheet = toplevel(theme_editor_names::kSheet)) != nullptr; }));
  GtkWidget* save = inside(sheet, theme_editor_names::kSave);
  EXPECT_FALSE(gtk_widget_get_sensitive(save)) << "no name yet";
  // The editor was opened on Light, which is built in, so there is no user theme to delete.
  EXPECT_FALSE(gtk_widget_get_visible(inside(sheet, theme_editor_names::kDelete)));
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(inside(sheet, theme_editor_names::kSaveReason))), "Give the theme a name.");

  // Dark mode and a magenta editor background, picked in the wells.
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(inside(sheet, "rt.theme.mode.dark")), TRUE);
  GtkWidget* well = inside(sheet, std::string(theme_editor_names::kWellPrefix) + "editor_bg");
  const GdkRGBA magenta{1, 0, 1, 0.5};
  gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(well), &magenta);
  // Setting the colour in code doesn't emit "color-set", which GTK keeps for a choice by the user,
  // so it is emitted here to make the sheet read the well.
  g_signal_emit_by_name(well, "color-set");
  EXPECT_EQ(app->appearance().resolvedTheme().editorBg, "#FF00FF") << "an opaque well drops the opacity";
  EXPECT_TRUE(app->appearance().resolvedTheme().isDark);

  // The preview and the editor show it, pixel by pixel.
  const fs::path png = testing::screenshotFolder() / "settings-theme-preview.png";
  std::string why = "no screenshot";
  const bool recoloured = testing::spinUntil(
      [&] {
        // The page reports its new style before it is necessarily painted, so this is a cheap
        // first check and the pixels are compared afterwards.
        const auto bg = pageBackground();
        if (!bg || !testing::looksDark(*bg)) {
          why = "the preview page is not dark";
          return false;
        }
        Gtk::Widget& preview = window->preview().widget();
        Gtk::Widget& editor = window->editor().widget();
        // A patch of 20 by 20 pixels starting 30 above the bottom edge ends 10 above it. The note
        // is two short lines, so this area is plain background.
        const auto previewPoint = testing::surfacePoint(preview, 10, preview.get_height() - 30);
        // The same idea in the editor: halfway across and from 40 to 20 pixels above the bottom,
        // well clear of the text.
        const auto editorPoint = testing::surfacePoint(editor, editor.get_width() / 2.0, editor.get_height() - 40);
        const auto shot = testing::Screenshot::take(*window, png.string());
        if (!shot || !previewPoint || !editorPoint) return false;
        // Compared with the colour the page itself reports, so the check holds for whatever dark
        // background the theme gives. The editor below is held to the exact colour picked.
        if (!shot->contains(previewPoint->first, previewPoint->second, previewPoint->first + 20, previewPoint->second + 20, *bg)) {
          why = "the preview's pixels are not its dark background";
          return false;
        }
        if (!shot->contains(editorPoint->first, editorPoint->second, editorPoint->first + 20, editorPoint->second + 20,
                            testing::Rgb{255, 0, 255})) {
          why = "the editor is not magenta";
          return false;
        }
        return true;
      },
      30s);
  EXPECT_TRUE(recoloured) << why << "; last screenshot " << png;

  // Filling in the name removes the last reason for blocking, and the button must be enabled by
  // the time the call returns.
  gtk_editable_set_text(GTK_EDITABLE(inside(sheet, theme_editor_names::kName)), "Magenta Night");
  EXPECT_TRUE(gtk_widget_get_sensitive(save));
  g_signal_emit_by_name(save, "clicked");
  EXPECT_TRUE(testing::spinUntil([&] { return toplevel(theme_editor_names::kSheet) == nullptr; }));
  EXPECT_EQ(app->appearance().theme(), core::AppTheme{core::AppTheme::Named{"Magenta Night"}});
  // The choice has to be in the core's stored preferences too, not just in the app's model, or it
  // would be lost on the next start.
  EXPECT_EQ(app->core()->getPreferences().selectedTheme, app->appearance().theme());
  EXPECT_EQ(app->appearance().resolvedTheme().editorBg, "#FF00FF");
  GtkWidget* picker = inside(settings, appearance_names::kThemePicker);
  // The picker's rows are plain strings, so the selected index is looked up in its model to get
  // the theme's name.
  GListModel* choices = adw_combo_row_get_model(ADW_COMBO_ROW(picker));
  EXPECT_STREQ(gtk_string_list_get_string(GTK_STRING_LIST(choices), adw_combo_row_get_selected(ADW_COMBO_ROW(picker))),
               "Magenta Night");
}

TEST_F(SettingsWindowGui, TheThemeEditorAsksBeforeReplacingAndCancelPutsTheLookBack) {
  auto window = openReady("Reef.md");
  // The stored Ocean is a copy of Light. The sheet is switched to dark below, so isDark alone
  // tells later whether the file was overwritten.
  auto tokens = app->core()->resolveTheme("Light", false);
  tokens.name = "Ocean";
  app->core()->saveUserTheme(tokens);
  app->appearance().setAvailableThemes(app->core()->listThemes());
  app->appearance().setTheme(core::AppTheme{core::AppTheme::Light{}});
  app->refreshResolvedTheme();
  const core::ThemeTokens light = app->appearance().resolvedTheme();
  GtkWindow* settings = pressCtrlComma(*window);
  ASSERT_TRUE(settings);

  // Opened directly on the settings window, without going through the row on the appearance page.
  GtkWindow* sheet = openThemeEditorSheet(settings, *app, window->model());
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(inside(sheet, "rt.theme.mode.dark")), TRUE);
  // The spaces must not hide the clash: the name is trimmed before it is compared, and the
  // question shows it trimmed as well.
  gtk_editable_set_text(GTK_EDITABLE(inside(sheet, theme_editor_names::kName)), " Ocean ");
  g_signal_emit_by_name(inside(sheet, theme_editor_names::kSave), "clicked");
  AdwMessageDialog* question = nullptr;
  ASSERT_TRUE(testing::spinUntil([&] { return (question = testing::openDialog()) != nullptr; }));
  EXPECT_STREQ(adw_message_dialog_get_heading(question), "Replace Ocean?");
  adw_message_dialog_response(question, "cancel");
  // Gives a wrongly triggered close time to happen; checked straight away, the sheet could still
  // be there by chance.
  testing::spinFor(50ms);
  EXPECT_EQ(toplevel(theme_editor_names::kSheet), sheet) << "Cancel in the question keeps the sheet";
  EXPECT_FALSE(app->core()->resolveTheme("Ocean", false).isDark) << "nothing was saved";

  // Closing the sheet without saving brings the app's own look back.
  ASSERT_TRUE(app->appearance().resolvedTheme().isDark);
  // Asks the window to close as its close button would, so the sheet's own handling of a close
  // without saving runs.
  gtk_window_close(sheet);
  EXPECT_TRUE(testing::spinUntil([&] { return toplevel(theme_editor_names::kSheet) == nullptr; }));
  EXPECT_EQ(app->appearance().resolvedTheme(), light);
  EXPECT_EQ(app->appearance().theme(), core::AppTheme{core::AppTheme::Light{}});
}

}  // namespace
}  // namespace wren::app
