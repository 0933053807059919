// The settings window as the user meets it under X: Ctrl+, from an editor window opens it on that
// window's tab, each tab is shown (screenshots kept, light and dark, in "screenshots/settings-*",
// the General tab also scrolled to its encryption and sync sections), the hosted sections stand
// in order, it follows the active window and shows its notice without one; and a theme made in
// the theme editor recolours the open preview and editor, then is saved and selected.
#include <adwaita.h>
#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>

#include "dialog_support.hpp"
#include "document_window_fixture.hpp"
#include "history/orphaned_history_model.hpp"
#include "publishing/publishing_model.hpp"
#include "shell/gtk/style_manager.hpp"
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

using testing::namedIn;
using testing::shownToplevel;

// Falls back to an empty string when the page has no name, so comparisons with a tab's name simply
// fail.
std::string visiblePage(GtkWindow* settings) {
  const char* name = adw_preferences_window_get_visible_page_name(ADW_PREFERENCES_WINDOW(settings));
  return name ? name : "";
}

// Document windows are locals of the tests here, so they are gone before the destructor runs,
// while the settings window may outlive them. The tests depend on that when they check what it
// shows with no document window.
class SettingsWindowGui : public testing::DocumentWindowFixture {
 protected:
  // The accelerators are installed once with the application. They are needed because the tests
  // press the real Ctrl+comma instead of calling the action.
  static void SetUpTestSuite() {
    startApplication("com.wrenfold.tests.settings");
    installAccelerators(*application);
  }
  // An accelerator only names an action; the action behind it is installed here for each test.
  SettingsWindowGui() {
    addSettingsAction(handlers, *application, *app);
    handlers.install(*application, "app");
  }
  // No test in this suite closes the settings window itself, so it is destroyed here, and the spin
  // lets its teardown finish before the fixture's members go.
  ~SettingsWindowGui() override {
    if (GtkWindow* settings = shownToplevel(settings_names::kWindow)) gtk_window_destroy(settings);
    testing::spinFor(50ms);
  }

  // The file's name doubles as its heading: "Harbour.md" holds "# Harbour.md" and a line of text.
  // A mapped window is not enough, since the editor becomes ready later; hence the longer limit of
  // 30 seconds. A timeout is recorded, but the window is still returned.
  std::unique_ptr<DocumentWindow> openReady(const std::string& note) {
    auto window = makeWindow(notes.write(note, "# " + note + "\n\nSome text.\n"), notes.str());
    window->set_default_size(1000, 700);
    window->presentWhenReady();
    EXPECT_TRUE(testing::spinUntil([&] { return window->get_mapped() && window->editor().isReady(); }, 30s));
    return window;
  }
  // The click into the editor comes first because the key goes to the focused window, and that
  // window decides which tab the settings open on. Returns null after a timeout, so callers assert
  // the result.
  GtkWindow* pressCtrlComma(DocumentWindow& window) {
    EXPECT_TRUE(testing::focusAndClick(window, window.editor().widget()));
    EXPECT_TRUE(testing::chord("comma", {"Control_L"}));
    GtkWindow* settings = nullptr;
    EXPECT_TRUE(testing::spinUntil([&] { return (settings = shownToplevel(settings_names::kWindow)) != nullptr; }));
    return settings;
  }
  // What a screenshot of a tab waits for: a widget of its own on screen, drawn in `colour` when
  // one is given (the theme's accent swatch, the font-size slider's accent fill).
  struct TabMark {
    const char* widget;
    // Without a colour, being mapped and inside the window's height is enough.
    std::optional<testing::Rgb> colour;
  };
  // Keyed by the picture's name, not the tab's, since three pictures share the General tab. The
  // accent is read at the time of the call, so it follows the theme then resolved. A name not
  // listed falls through to the Publishing mark.
  TabMark markOf(const std::string& shot) {
    if (shot == "appearance") return {"rt.settings.swatch.accent", testing::Rgb::fromHex(app->appearance().resolvedTheme().accent)};
    if (shot == "general") return {"rt.settings.fontSize", testing::Rgb{0x35, 0x84, 0xe4}};
    if (shot == "general-encryption") return {"rt.encryption.enable", std::nullopt};
    if (shot == "general-remote") return {"rt.gitSync.url", std::nullopt};
    return {"rt.publishing.add", std::nullopt};
  }
  // Polls screenshots of the settings window until the tab's own mark is drawn on a background of
  // the scheme's lightness. `shot` names the picture: the tab, or the tab and the part shown.
  void screenshot(GtkWindow* settings, const std::string& tab, bool dark, const std::string& shotName = "") {
    // For the tab "general" in dark with the shot name "general-remote" the file is
    // "settings-general-remote-dark.png"; without a shot name it is "settings-general-dark.png".
    const std::string name = shotName.empty() ? tab : shotName;
    const fs::path png = testing::screenshotFolder() / ("settings-" + name + (dark ? "-dark" : "-light") + ".png");
    Gtk::Window& window = *Glib::wrap(settings);
    // Looked up once, before polling, so the caller must have resolved the new theme already or
    // the wrong accent would be searched for.
    const TabMark mark = markOf(name);
    // Holds the latest obstacle, so a timeout can say what was still missing.
    std::string why = "not shown";
    // A picture counts only once the window has painted twice since the tab was in place: the
    // X server may still hold the frame before.
    int paints = 0;
    // The paint count when the tab was first found in place. If that was 5, pictures count from 7
    // on.
    std::optional<int> inPlaceAt;
    GdkFrameClock* frames = gtk_widget_get_frame_clock(GTK_WIDGET(settings));
    const gulong painted = g_signal_connect(frames, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer count) {
                                              ++*static_cast<int*>(count);
                                            }),
                                            &paints);
    const bool shown = testing::spinUntil(
        [&] {
          GtkWidget* marker = namedIn(settings, mark.widget);
          // The page name can already be the new one while its content is not yet on screen, so
          // the mark has to be mapped as well.
          if (visiblePage(settings) != tab || !marker || !gtk_widget_get_mapped(marker)) return false;
          // While the pages cross-fade the one before is still drawn.
          for (const char* other : {"appearance", "general", "publishing"}) {
            // Each page is named "rt.settings." followed by its tab. `other != tab` compares text,
            // because `tab` is a std::string.
            GtkWidget* page = namedIn(settings, std::string("rt.settings.") + other);
            if (other != tab && page && gtk_widget_get_mapped(page)) {
              why = std::string("the ") + other + " page is still drawn";
              return false;
            }
          }
          if (!inPlaceAt) inPlaceAt = paints;
          if (paints < *inPlaceAt + 2) {
            // Asks for another frame, as a window with nothing to change would not paint again by
            // itself.
            gtk_widget_queue_draw(GTK_WIDGET(settings));
            why = "not painted since";
            return false;
          }
          Gtk::Widget& markWidget = *Glib::wrap(marker);
          // The two opposite corners of the mark in the window's surface, which bound the area
          // searched for its colour.
          const auto from = testing::surfacePoint(markWidget, 0, 0);
          const auto to = testing::surfacePoint(markWidget, markWidget.get_width(), markWidget.get_height());
          const auto shot = testing::Screenshot::take(window, png.string());
          // Leaves `why` as it was, so after a failed capture the message still gives the previous
          // reason.
          if (!shot || !from || !to) return false;
          // The whole height of the mark must be inside the window: a negative top is scrolled off
          // above, a bottom beyond the height is off below.
          if (from->second < 0 || to->second > window.get_height()) {
            why = "the tab's mark is scrolled out of sight";
            return false;
          }
          // Searches only the mark's own rectangle, so the same colour elsewhere in the window
          // does not count.
          if (mark.colour && !shot->contains(from->first, from->second, to->first, to->second, *mark.colour)) {
            why = "the tab's mark is not drawn";
            return false;
          }
          // Near the bottom left corner, below the groups: the window's own background.
          const bool darkBackground = testing::looksDark(shot->at(12, window.get_height() - 16));
          // Set before the comparison because the next line returns either way; the text is used
          // only if polling gives up.
          why = "the background is not " + std::string(dark ? "dark" : "light");
          return darkBackground == dark;
        },
        20s);
    // The handler points at the local `paints`, so it must be gone before this function returns.
    g_signal_handler_disconnect(frames, painted);
    EXPECT_TRUE(shown) << name << (dark ? " dark: " : " light: ") << why << ", last screenshot " << png;
  }
  // Scrolls the page that holds `name` until that widget is in view.
  void scrollTo(GtkWindow* settings, const char* name) {
    GtkWidget* target = namedIn(settings, name);
    ASSERT_TRUE(target) << name;
    // The nearest scrolled window above the target, so each page is scrolled by its own range.
    GtkWidget* scroller = gtk_widget_get_ancestor(target, GTK_TYPE_SCROLLED_WINDOW);
    ASSERT_TRUE(scroller);
    // Positions mean nothing before the first layout, so the target must be on screen and have a
    // height.
    ASSERT_TRUE(testing::spinUntil([&] { return gtk_widget_get_mapped(target) && gtk_widget_get_height(target) > 0; }));
    graphene_point_t top{0, 0}, inContent{};
    GtkWidget* content = gtk_scrolled_window_get_child(GTK_SCROLLED_WINDOW(scroller));
    ASSERT_TRUE(gtk_widget_compute_point(target, content, &top, &inContent));
    // The target is placed 24 pixels below the top edge, within the range's limits. With the range
    // at 100 and the target at 300 in the content, 376 is wanted; if the range ends at 900 and a
    // page is 600 high, it becomes 300, the furthest it can scroll.
    GtkAdjustment* range = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroller));
    // The viewport's points move with the scrolling: the widget's place in the page adds it back.
    const double wanted = std::min(std::max<double>(0, gtk_adjustment_get_value(range) + inContent.y - 24),
                                   gtk_adjustment_get_upper(range) - gtk_adjustment_get_page_size(range));
    gtk_adjustment_set_value(range, wanted);
    // Compared with a tolerance of one pixel, since the position is a floating-point value.
    EXPECT_TRUE(testing::spinUntil([&] { return std::abs(gtk_adjustment_get_value(range) - wanted) < 1; }))
        << name << ": at " << gtk_adjustment_get_value(range) << " of " << gtk_adjustment_get_upper(range)
        << ", wanted " << wanted;
  }

  ActionHandlers handlers;
  StyleManager styleManager;
  // Declared after `styleManager` because it is handed a reference to it: members are built in
  // this order and destroyed in reverse, so the binding goes first.
  AppearanceBinding binding{*app, styleManager};
};

// One window and one settings window serve both schemes, so the second round also shows that an
// open settings window takes on a change of theme.
TEST_F(SettingsWindowGui, CtrlCommaOpensTheWindowsTabAndEveryTabShowsLightAndDark) {
  auto window = openReady("Harbour.md");
  window->panels().setSettingsTab(PanelState::SettingsTab::general);
  // Unfolds the remote's form, which the "general-remote" picture needs: its mark, the address
  // field, is not mapped while the row is folded.
  window->panels().setExpandGitRemoteSettings(true);
  // Gives the Publishing tab a row to show in its pictures.
  ASSERT_TRUE(window->parts().find<PublishingModel>()->addProfile(
      {"field-notes", "Field Notes", core::PublishingPlatform::ghost, "https://notes.example", "key", true}));
  window->parts().find<PublishingModel>()->setDefaultProfile("field-notes");
  GtkWindow* settings = pressCtrlComma(*window);
  ASSERT_TRUE(settings);
  EXPECT_EQ(visiblePage(settings), "general");
  // Below the tab's own groups: encryption, folder sync, the git remote, then orphaned history.
  std::vector<int> tops;
  for (const char* section : {"rt.encryption.section", "rt.folderSync.sharing", "rt.gitSync.advanced", "rt.orphans.section"}) {
    GtkWidget* widget = namedIn(settings, section);
    ASSERT_TRUE(widget) << section << " is hosted";
    ASSERT_TRUE(testing::spinUntil([&] { return gtk_widget_get_mapped(widget); })) << section;
    // Measured against the settings window, so positions from different groups can be compared.
    // The list's own order is the expected one, and the tops must come out ascending.
    graphene_point_t origin{0, 0}, inWindow{};
    ASSERT_TRUE(gtk_widget_compute_point(widget, GTK_WIDGET(settings), &origin, &inWindow));
    tops.push_back(static_cast<int>(inWindow.y));
  }
  EXPECT_TRUE(std::is_sorted(tops.begin(), tops.end())) << "sections out of order";

  for (bool dark : {false, true}) {
    app->appearance().setTheme(dark ? core::AppTheme{core::AppTheme::Dark{}} : core::AppTheme{core::AppTheme::Light{}});
    // The pictures are checked against the resolved theme, so it is refreshed after each change of
    // selection and before the first picture.
    app->refreshResolvedTheme();
    for (const char* tab : {"appearance", "general", "publishing"}) {
      adw_preferences_window_set_visible_page_name(ADW_PREFERENCES_WINDOW(settings), tab);
      screenshot(settings, tab, dark);
    }
    // The loop ended on Publishing, and the two extra pictures are of parts of General.
    adw_preferences_window_set_visible_page_name(ADW_PREFERENCES_WINDOW(settings), "general");
    scrollTo(settings, "rt.encryption.section");
    screenshot(settings, "general", dark, "general-encryption");
    scrollTo(settings, "rt.gitSync.advanced");
    screenshot(settings, "general", dark, "general-remote");
    // Scrolls back up for the next round: its plain "general" picture waits for the font size
    // control, which might otherwise still be scrolled out of sight.
    scrollTo(settings, "rt.settings.fontSize");
  }
  // Choosing a tab writes the window's panel state; the window's state moves the tab.
  EXPECT_EQ(window->panels().settingsTab(), PanelState::SettingsTab::general);
  window->panels().setSettingsTab(PanelState::SettingsTab::appearance);
  // Read without waiting, so the panel state has to move the page at once, even if the change is
  // still fading on screen.
  EXPECT_EQ(visiblePage(settings), "appearance");
  window->panels().setSettingsTab(PanelState::SettingsTab::publishing);
  EXPECT_EQ(visiblePage(settings), "publishing");
}

TEST_F(SettingsWindowGui, TheControlsFollowTheActiveWindowAndANoticeStandsInForNone) {
  auto first = openReady("First.md");
  auto second = openReady("Second.md");
  // The two windows get different tabs, so the visible page tells which of them the settings are
  // following.
  first->panels().setSettingsTab(PanelState::SettingsTab::general);
  second->panels().setSettingsTab(PanelState::SettingsTab::appearance);

  // The second window was opened last, so the click inside this helper is what makes the first one
  // active again.
  GtkWindow* settings = pressCtrlComma(*first);
  ASSERT_TRUE(settings);
  EXPECT_TRUE(testing::spinUntil([&] { return visiblePage(settings) == "general"; }));

  ASSERT_TRUE(testing::focusAndClick(*second, second->editor().widget()));
  EXPECT_TRUE(testing::spinUntil([&] { return visiblePage(settings) == "appearance"; }))
      << "still showing " << visiblePage(settings);
  // The outside-change picker writes the active window's preference, not the other's.
  ASSERT_TRUE(testing::focusAndClick(*first, first->editor().widget()));
  EXPECT_TRUE(testing::spinUntil([&] { return visiblePage(settings) == "general"; }));
  GtkWidget* merge = namedIn(settings, "outsideChangeMergePicker");
  ASSERT_TRUE(merge);
  // Index 1 is the entry for `review`. Checking the second window as well shows that the choice
  // did not spread to it.
  adw_combo_row_set_selected(ADW_COMBO_ROW(merge), 1);
  EXPECT_EQ(first->model()->outsideChangeMerge(), core::OutsideChangeMerge::review);
  EXPECT_EQ(second->model()->outsideChangeMerge(), core::OutsideChangeMerge::automatic);

  // Only the document windows go; the settings window stays open, so `settings` is still valid and
  // its content has to change in place.
  first.reset();
  second.reset();
  EXPECT_TRUE(testing::spinUntil([&] { return namedIn(settings, settings_names::kNotice) != nullptr; }));
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(namedIn(settings, settings_names::kNotice))),
               "Open a document window to change its settings.");
}

// The preferences are the app's: with the last window gone the Appearance tab still saves.
TEST_F(SettingsWindowGui, WithTheLastWindowClosedTheAppearanceTabStillSavesToThePreferencesFile) {
  auto window = openReady("Only.md");
  GtkWindow* settings = pressCtrlComma(*window);
  ASSERT_TRUE(settings);
  window->close();
  window.reset();
  // The notice shows that the settings have let go of the closed window; picking a theme earlier
  // could still go through it.
  ASSERT_TRUE(testing::spinUntil([&] { return namedIn(settings, settings_names::kNotice) != nullptr; }));

  GtkWidget* picker = namedIn(settings, appearance_names::kThemePicker);
  ASSERT_TRUE(picker) << "the Appearance tab stands beside the notice";
  GListModel* labels = adw_combo_row_get_model(ADW_COMBO_ROW(picker));
  // The entry is found by its label, not by a fixed position, so a change in the list's order does
  // not break the test.
  std::optional<guint> dark;
  for (guint i = 0; i < g_list_model_get_n_items(labels); ++i) {
    if (std::string(gtk_string_list_get_string(GTK_STRING_LIST(labels), i)) == "Dark") dark = i;
  }
  ASSERT_TRUE(dark);
  // Selecting the entry that is already selected would change nothing, and the checks for a save
  // would then prove nothing.
  ASSERT_NE(app->appearance().theme(), core::AppTheme{core::AppTheme::Dark{}});
  adw_combo_row_set_selected(ADW_COMBO_ROW(picker), *dark);

  const fs::path file = appData.path() / "preferences.json";
  ASSERT_TRUE(testing::spinUntil([&] { return fs::exists(file); }));
  // The quotes are part of the search, so "Dark" must stand as a whole JSON string and not as a
  // piece of a longer name.
  EXPECT_NE(wren::testing::read_all(file.string()).find("\"Dark\""), std::string::npos)
      << wren::testing::read_all(file.string());
  // Asks the core as well, so the file and the preferences it reports must agree.
  EXPECT_EQ(core->getPreferences().selectedTheme, core::AppTheme{core::AppTheme::Dark{}});
}

TEST_F(SettingsWindowGui, AThemeMadeInTheEditorRecoloursTheOpenPreviewAndIsSavedAndSelected) {
  auto window = openReady("Lagoon.md");
  app->appearance().setTheme(core::AppTheme{core::AppTheme::Light{}});
  app->refreshResolvedTheme();
  // Split mode puts the editor and the preview on screen together, and one screenshot is used to
  // check both.
  window->panels().setViewMode(PanelState::split);
  // Asks the page for its computed background instead of trusting the app's theme values. The
  // result is optional, so callers test it before reading the colour.
  const auto pageBackground = [&] {
    return testing::cssRgb(testing::evaluateToText(window->preview().webView(), "getComputedStyle(document.body).backgroundColor")
                      .value_or(""));
  };
  // The page must be seen light first, so that the dark one found later is a change made by the
  // theme editor.
  ASSERT_TRUE(testing::spinUntil([&] { auto bg = pageBackground(); return bg && !testing::looksDark(*bg); }, 30s));

  GtkWindow* settings = pressCtrlComma(*window);
  ASSERT_TRUE(settings);
  adw_preferences_window_set_visible_page_name(ADW_PREFERENCES_WINDOW(settings), "appearance");
  g_signal_emit_by_name(namedIn(settings, appearance_names::kCustomise), "activated");
  GtkWindow* sheet = nullptr;
  ASSERT_TRUE(testing::spinUntil([&] { return (sheet = shownToplevel(theme_editor_names::kSheet)) != nullptr; }));
  GtkWidget* save = namedIn(sheet, theme_editor_names::kSave);
  EXPECT_FALSE(gtk_widget_get_sensitive(save)) << "no name yet";
  EXPECT_FALSE(gtk_widget_get_visible(namedIn(sheet, theme_editor_names::kDelete)));
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(namedIn(sheet, theme_editor_names::kSaveReason))), "Give the theme a name.");

  // Dark mode and a magenta editor background, picked in the wells.
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(namedIn(sheet, "rt.theme.mode.dark")), TRUE);
  GtkWidget* well = namedIn(sheet, std::string(theme_editor_names::kWellPrefix) + "editor_bg");
  // Half transparent on purpose: full red and blue with no green become "#FF00FF", and the
  // expected value shows that the 0.5 is not carried along.
  const GdkRGBA magenta{1, 0, 1, 0.5};
  // Setting the colour from code does not emit "color-set", which GTK keeps for a choice made by
  // the user, so the signal is sent by hand.
  gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(well), &magenta);
  g_signal_emit_by_name(well, "color-set");
  EXPECT_EQ(app->appearance().resolvedTheme().editorBg, "#FF00FF") << "an opaque well drops the opacity";
  // Nothing has been saved yet: the sheet's edits already act on the app's resolved theme.
  EXPECT_TRUE(app->appearance().resolvedTheme().isDark);

  // The preview and the editor show it, pixel by pixel.
  const fs::path png = testing::screenshotFolder() / "settings-theme-preview.png";
  std::string why = "no screenshot";
  const bool recoloured = testing::spinUntil(
      [&] {
        // The page's own answer comes first, as a cheap test; the pixels are compared only once
        // its style is dark, because painting can lag behind it.
        const auto bg = pageBackground();
        if (!bg || !testing::looksDark(*bg)) {
          why = "the preview page is not dark";
          return false;
        }
        Gtk::Widget& preview = window->preview().widget();
        Gtk::Widget& editor = window->editor().widget();
        // The square starts 30 pixels above the preview's bottom and is 20 high, so it ends 10
        // above the edge. The editor's starts 40 above, well below the few lines of the note.
        const auto previewPoint = testing::surfacePoint(preview, 10, preview.get_height() - 30);
        const auto editorPoint = testing::surfacePoint(editor, editor.get_width() / 2.0, editor.get_height() - 40);
        const auto shot = testing::Screenshot::take(*window, png.string());
        if (!shot || !previewPoint || !editorPoint) return false;
        // Compared with the colour the page reported in this same round, so the test does not fix
        // the preview's exact shade.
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

  gtk_editable_set_text(GTK_EDITABLE(namedIn(sheet, theme_editor_names::kName)), "Magenta Night");
  // A name was all that was missing, so Save becomes available as soon as one is typed.
  EXPECT_TRUE(gtk_widget_get_sensitive(save));
  g_signal_emit_by_name(save, "clicked");
  EXPECT_TRUE(testing::spinUntil([&] { return shownToplevel(theme_editor_names::kSheet) == nullptr; }));
  EXPECT_EQ(app->appearance().theme(), core::AppTheme{core::AppTheme::Named{"Magenta Night"}});
  // The selection in memory and the one the core has stored must be the same.
  EXPECT_EQ(app->core()->getPreferences().selectedTheme, app->appearance().theme());
  EXPECT_EQ(app->appearance().resolvedTheme().editorBg, "#FF00FF");
  GtkWidget* picker = namedIn(settings, appearance_names::kThemePicker);
  GListModel* choices = adw_combo_row_get_model(ADW_COMBO_ROW(picker));
  // The picker's list has to have gained the new theme as well as selected it, since the text is
  // read at the selected index.
  EXPECT_STREQ(gtk_string_list_get_string(GTK_STRING_LIST(choices), adw_combo_row_get_selected(ADW_COMBO_ROW(picker))),
               "Magenta Night");
}

TEST_F(SettingsWindowGui, TheThemeEditorAsksBeforeReplacingAndCancelPutsTheLookBack) {
  auto window = openReady("Reef.md");
  // "Ocean" is the light theme under another name. As the sheet is about to be dark, `isDark`
  // later tells whether the stored theme was overwritten.
  auto tokens = app->core()->resolveTheme("Light", false);
  tokens.name = "Ocean";
  app->core()->saveUserTheme(tokens);
  app->appearance().setAvailableThemes(app->core()->listThemes());
  app->appearance().setTheme(core::AppTheme{core::AppTheme::Light{}});
  app->refreshResolvedTheme();
  // Copied, because the sheet changes the resolved theme and the original is needed for the
  // comparison at the end.
  const core::ThemeTokens light = app->appearance().resolvedTheme();
  GtkWindow* settings = pressCtrlComma(*window);
  ASSERT_TRUE(settings);

  // Opened directly, not through the Appearance tab's button, which another test covers.
  GtkWindow* sheet = openThemeEditorSheet(settings, *app, window->model()->preferencesPart());
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(namedIn(sheet, "rt.theme.mode.dark")), TRUE);
  // The spaces around the name must not hide the clash: the question's heading names plain
  // "Ocean".
  gtk_editable_set_text(GTK_EDITABLE(namedIn(sheet, theme_editor_names::kName)), " Ocean ");
  g_signal_emit_by_name(namedIn(sheet, theme_editor_names::kSave), "clicked");
  AdwMessageDialog* question = nullptr;
  ASSERT_TRUE(testing::spinUntil([&] { return (question = testing::openDialog()) != nullptr; }));
  EXPECT_STREQ(adw_message_dialog_get_heading(question), "Replace Ocean?");
  adw_message_dialog_response(question, "cancel");
  // The sheet is expected to stay, which cannot be waited for, so a fixed spin gives it time to
  // close wrongly.
  testing::spinFor(50ms);
  EXPECT_EQ(shownToplevel(theme_editor_names::kSheet), sheet) << "Cancel in the question keeps the sheet";
  EXPECT_FALSE(app->core()->resolveTheme("Ocean", false).isDark) << "nothing was saved";

  // Closing the sheet without saving brings the app's own look back.
  ASSERT_TRUE(app->appearance().resolvedTheme().isDark);
  gtk_window_close(sheet);
  EXPECT_TRUE(testing::spinUntil([&] { return shownToplevel(theme_editor_names::kSheet) == nullptr; }));
  // Compares the full set of tokens, not just the lightness, so no single edited colour may
  // linger.
  EXPECT_EQ(app->appearance().resolvedTheme(), light);
  EXPECT_EQ(app->appearance().theme(), core::AppTheme{core::AppTheme::Light{}});
}

}  // namespace
}  // namespace wren::app
