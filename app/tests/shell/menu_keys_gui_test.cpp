// The menu's keys with real X key events while the editor page has the focus: save, format
// through the Format menu (once, not also by the page), the view modes, Full Screen, the primary
// menu and Close Window; every Format item through its action; an SVG note's disabled items; the
// primary menu built when first opened; and the shortcuts window made from the table.
#include <gtest/gtest.h>

#include "dialog_support.hpp"
#include "document_window_fixture.hpp"
#include "git_fixture.hpp"
#include "shell/gtk/app_windows.hpp"
#include "shell/shortcuts_ui.hpp"
#include "webkit_support.hpp"
#include "x_input.hpp"

namespace wren::app {
namespace {

using namespace std::chrono_literals;
using wren::testing::read_all;

class MenuKeysGui : public testing::DocumentWindowFixture {
 protected:
  static void SetUpTestSuite() {
    wren::testing::isolate_git_config();
    startApplication("com.wrenfold.tests.menukeys");
    installAccelerators(*application);
  }

  std::unique_ptr<DocumentWindow> openReady(const std::string& path) {
    auto window = makeWindow(path, notes.str());
    window->presentWhenReady();
    EXPECT_TRUE(testing::spinUntil([&] { return window->get_mapped() && window->editor().isReady(); }));
    // The click reaches the page by another road than the scripts that set a selection: wait
    // until the page has seen it, or a late click puts the cursor where the pointer is.
    testing::evaluateToText(window->editor().webView(),
                            "window.__wrenClicked = false; document.addEventListener('mouseup', "
                            "function () { window.__wrenClicked = true; }, { capture: true, once: true }); ''");
    EXPECT_TRUE(testing::focusAndClick(*window, window->editor().widget()));
    EXPECT_TRUE(testing::spinUntil([&] {
      return testing::evaluateToText(window->editor().webView(), "String(window.__wrenClicked)").value_or("") == "true";
    }));
    return window;
  }
  static std::string editorText(DocumentWindow& window) {
    return testing::evaluateToText(window.editor().webView(), "window.editor ? window.editor.getValue() : ''")
        .value_or("");
  }
  static void setAndSelectAll(DocumentWindow& window, const std::string& text) {
    testing::evaluateToText(window.editor().webView(), "window.replaceAllUndoable('" + text + "'); ''");
    // Once the window has the text, nothing it sends back moves the selection.
    testing::spinUntil([&] { return window.model()->markdownText() == text; });
    testing::spinFor(std::chrono::milliseconds(50));
    selectAll(window);
  }
  static void selectAll(DocumentWindow& window) {
    testing::evaluateToText(window.editor().webView(),
                            "window.editor.setSelection(window.editor.getModel().getFullModelRange()); ''");
  }
  // Whether the menu or one of its sections or submenus holds an item of that label.
  static bool menuHolds(GMenuModel* model, const std::string& label) {
    for (int i = 0; model && i < g_menu_model_get_n_items(model); ++i) {
      gchar* text = nullptr;
      const bool found = g_menu_model_get_item_attribute(model, i, "label", "s", &text) && label == text;
      g_free(text);
      if (found) return true;
      for (const char* link : {G_MENU_LINK_SECTION, G_MENU_LINK_SUBMENU}) {
        GMenuModel* child = g_menu_model_get_item_link(model, i, link);
        const bool inChild = child && menuHolds(child, label);
        if (child) g_object_unref(child);
        if (inChild) return true;
      }
    }
    return false;
  }
  static bool primaryMenuHolds(DocumentWindow& window, const std::string& label) {
    auto model = window.menuButton().get_menu_model();
    return model && menuHolds(model->gobj(), label);
  }
  static std::string viewModeState(DocumentWindow& window) {
    GVariant* state = g_action_get_state(G_ACTION(window.lookup_action("view-mode")->gobj()));
    const std::string mode = g_variant_get_string(state, nullptr);
    g_variant_unref(state);
    return mode;
  }
  // Counts the activations of one of the window's actions.
  static std::shared_ptr<int> countActivations(DocumentWindow& window, const char* name) {
    auto count = std::make_shared<int>(0);
    auto action = std::dynamic_pointer_cast<Gio::SimpleAction>(window.lookup_action(name));
    action->signal_activate().connect([count](const Glib::VariantBase&) { ++*count; });
    return count;
  }
};

TEST_F(MenuKeysGui, MenuKeysActWhileTheEditorHasTheFocus) {
  const std::string path = notes.write("Note.md", "hello world");
  auto window = openReady(path);
  ASSERT_TRUE(testing::spinUntil([&] { return editorText(*window) == "hello world"; }));

  // Ctrl+B goes through the Format menu, once: the page no longer formats it itself as well.
  selectAll(*window);
  ASSERT_TRUE(testing::xtestKey("b", true));
  ASSERT_TRUE(testing::spinUntil([&] { return editorText(*window) == "**hello world**"; })) << editorText(*window);
  ASSERT_TRUE(testing::xtestKey("s", true));
  ASSERT_TRUE(testing::spinUntil([&] { return read_all(path) == "**hello world**"; })) << read_all(path);

  // Ctrl+U underlines (Monaco's own Ctrl+U would undo the cursor instead).
  selectAll(*window);
  ASSERT_TRUE(testing::xtestKey("u", true));
  ASSERT_TRUE(testing::spinUntil([&] { return editorText(*window) == "<u>**hello world**</u>"; }))
      << editorText(*window);

  const std::pair<const char*, std::pair<int, const char*>> modes[] = {
      {"2", {PanelState::previewOnly, "preview"}}, {"3", {PanelState::split, "split"}}, {"1", {PanelState::editorOnly, "editor"}}};
  for (const auto& [key, expected] : modes) {
    ASSERT_TRUE(testing::xtestKey(key, true));
    ASSERT_TRUE(testing::spinUntil([&] { return window->panels().viewMode() == expected.first; })) << "Ctrl+" << key;
    EXPECT_EQ(viewModeState(*window), expected.second);
  }

  // Full screen is the window manager's to grant: the key reaching the action is what is ours.
  const auto fullscreens = countActivations(*window, "fullscreen");
  ASSERT_TRUE(testing::focusAndClick(*window, window->editor().widget()));
  ASSERT_TRUE(testing::chord("F11", {}));
  ASSERT_TRUE(testing::spinUntil([&] { return *fullscreens == 1; }));

  ASSERT_TRUE(testing::chord("F10", {}));
  ASSERT_TRUE(testing::spinUntil([&] {
    GtkPopover* popover = window->menuButton().get_popover() ? window->menuButton().get_popover()->gobj() : nullptr;
    return popover && gtk_widget_get_visible(GTK_WIDGET(popover));
  }));
  {
    // The whole primary menu fits below the header bar of an 800-pixel screen, so it never scrolls.
    Gtk::Widget* popover = window->menuButton().get_popover();
    int minimum = 0, natural = 0, ignored = 0;
    popover->measure(Gtk::Orientation::VERTICAL, -1, minimum, natural, ignored, ignored);
    double x = 0, y = 0;
    window->menuButton().translate_coordinates(*window, 0, window->menuButton().get_height(), x, y);
    EXPECT_LE(y + natural, 800) << "menu " << natural << " px tall below " << y;
  }
  window->menuButton().popdown();

  // Ctrl+W closes: the saved note asks nothing.
  ASSERT_TRUE(testing::focusAndClick(*window, window->editor().widget()));
  ASSERT_TRUE(testing::xtestKey("s", true));
  ASSERT_TRUE(testing::spinUntil([&] { return read_all(path) == "<u>**hello world**</u>"; })) << read_all(path);
  ASSERT_TRUE(testing::xtestKey("w", true));
  ASSERT_TRUE(testing::spinUntil([&] { return !window->get_visible(); }));
  EXPECT_EQ(testing::openDialog(), nullptr);
}

TEST_F(MenuKeysGui, EveryFormatItemWrapsTheSelectionAsItsRowSays) {
  auto window = openReady(notes.write("Note.md", ""));
  for (const auto& row : appActionTable().rows()) {
    if (row.name != "win.format" || row.label.empty()) continue;
    const auto pair = Glib::VariantBase::cast_dynamic<Glib::Variant<std::tuple<Glib::ustring, Glib::ustring>>>(
                          parseVariant(row.parameterType, row.target))
                          .get();
    setAndSelectAll(*window, "x");
    window->activate_action("win.format", parseVariant(row.parameterType, row.target));
    const std::string expected = std::get<0>(pair) + "x" + std::get<1>(pair);
    EXPECT_TRUE(testing::spinUntil([&] { return editorText(*window) == expected; }))
        << row.label << ": " << editorText(*window);
  }
  // Quotes, backslashes and line breaks reach the page as they are.
  setAndSelectAll(*window, "x");
  window->activate_action("win.format", Glib::Variant<std::tuple<Glib::ustring, Glib::ustring>>::create(
                                        {"it's \\ \"q\"\n", "\r\n'"}));
  EXPECT_TRUE(testing::spinUntil([&] { return editorText(*window) == "it's \\ \"q\"\nx\n'"; })) << editorText(*window);
}

TEST_F(MenuKeysGui, AnSvgNoteDisablesFormattingButNotSaving) {
  auto window = openReady(notes.write("Picture.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"));
  ASSERT_TRUE(testing::spinUntil([&] { return window->model()->documentKind() == wrenfold_core::DocumentKind::svg; }));
  ASSERT_TRUE(testing::spinUntil([&] { return !window->lookup_action("format")->get_enabled(); }));
  EXPECT_FALSE(window->lookup_action("export-pdf")->get_enabled());
  EXPECT_TRUE(window->lookup_action("save")->get_enabled());
  EXPECT_TRUE(window->lookup_action("view-mode")->get_enabled());
  const std::string before = editorText(*window);
  testing::evaluateToText(window->editor().webView(),
                          "window.editor.setSelection(window.editor.getModel().getFullModelRange()); ''");
  ASSERT_TRUE(testing::xtestKey("b", true));
  testing::spinFor(300ms);
  EXPECT_EQ(editorText(*window), before);
}

TEST_F(MenuKeysGui, CommitVersionShowsTheHistoryPanelAndNothingElse) {
  auto window = openReady(notes.write("Note.md", "x"));
  window->panels().setAiAssistantOpen(true);
  window->activate_action("win.commit-version");
  ASSERT_TRUE(testing::spinUntil([&] { return window->panels().showingTimeline(); }));
  EXPECT_TRUE(window->panels().isAiAssistantOpen());
  window->activate_action("win.commit-version");
  testing::spinFor(100ms);
  EXPECT_TRUE(window->panels().showingTimeline()) << "already shown: it stays";
}

TEST_F(MenuKeysGui, ThePrimaryMenuIsBuiltWhenFirstOpenedAndThenFollowsTheWindow) {
  auto window = openReady(notes.write("Note.md", "x"));
  window->panels().setShowingGraph(true);
  EXPECT_EQ(window->menuButton().get_popover(), nullptr) << "built before anyone opened it";

  // Built from the window as it is when it opens, not as it was when the window was made.
  window->activate_action("win.show-menu");
  ASSERT_TRUE(testing::spinUntil([&] {
    auto* popover = window->menuButton().get_popover();
    return popover && popover->get_visible();
  }));
  EXPECT_TRUE(primaryMenuHolds(*window, "Hide Knowledge Graph"));
  window->menuButton().popdown();

  window->panels().setShowingGraph(false);
  ASSERT_TRUE(testing::spinUntil([&] { return primaryMenuHolds(*window, "Show Knowledge Graph"); }));
  EXPECT_FALSE(primaryMenuHolds(*window, "Hide Knowledge Graph"));
}

TEST_F(MenuKeysGui, TheShortcutsWindowListsEveryKeyOfTheTable) {
  GError* error = nullptr;
  GtkBuilder* builder = gtk_builder_new();
  ASSERT_TRUE(gtk_builder_add_from_string(builder, shortcutsWindowUi().c_str(), -1, &error))
      << (error ? error->message : "");
  size_t listed = 0;
  GSList* objects = gtk_builder_get_objects(builder);
  for (GSList* o = objects; o; o = o->next) {
    if (GTK_IS_SHORTCUTS_SHORTCUT(o->data)) ++listed;
  }
  g_slist_free(objects);
  size_t keys = 0;
  for (const auto& row : appActionTable().rows()) {
    if (!row.label.empty()) keys += row.accels.size();
  }
  EXPECT_EQ(listed, keys);
  EXPECT_GE(keys, 15u);
  gtk_window_destroy(GTK_WINDOW(gtk_builder_get_object(builder, kShortcutsWindowId)));
  g_object_unref(builder);

  // Both stand over the window in front.
  auto window = openReady(notes.write("Note.md", "x"));
  GtkWidget* shown = showShortcutsWindow(*application);
  ASSERT_TRUE(GTK_IS_SHORTCUTS_WINDOW(shown));
  EXPECT_TRUE(testing::spinUntil([&] { return gtk_widget_get_mapped(shown); }));
  EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(shown)), GTK_WINDOW(window->gobj()));
  gtk_window_destroy(GTK_WINDOW(shown));
  GtkWidget* about = showAboutWindow(*application);
  ASSERT_TRUE(ADW_IS_ABOUT_WINDOW(about));
  EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(about)), GTK_WINDOW(window->gobj()));
  EXPECT_STREQ(adw_about_window_get_application_name(ADW_ABOUT_WINDOW(about)), "Wrenfold");
  // The app's own icon, not the theme's missing-image stand-in.
  const char* icon = adw_about_window_get_application_icon(ADW_ABOUT_WINDOW(about));
  auto theme = Gtk::IconTheme::get_for_display(Gdk::Display::get_default());
  EXPECT_TRUE(theme->has_icon(icon)) << icon;
  auto paintable = theme->lookup_icon(icon, 128);
  ASSERT_TRUE(paintable);
  ASSERT_TRUE(paintable->get_file());
  EXPECT_EQ(paintable->get_file()->get_uri(), "resource:///com/wrenfold/app/icons/scalable/apps/com.wrenfold.app.svg");
  gtk_window_destroy(GTK_WINDOW(about));
}

}  // namespace
}  // namespace wren::app
