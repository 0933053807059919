// Keys and the focus around the ways out of the editor, with real X events: after each item of a
// submenu of the primary menu, chosen with the pointer (the sheets and dialogs it opens closed
// again), a word typed and Ctrl+S are saved; and a burst of keys typed right before F10,
// Ctrl+comma, a click on the menu button or in the sidebar all reach the saved note.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <list>
#include <optional>

#include "document_window_fixture.hpp"
#include "git_fixture.hpp"
#include "settings/gtk/settings_window.hpp"
#include "shell/gtk/action_installer.hpp"
#include "sidebar/sidebar_names.hpp"
#include "webkit_support.hpp"
#include "widget_lookup.hpp"
#include "x_input.hpp"

namespace wren::app {
namespace {

using namespace std::chrono_literals;
using wren::testing::read_all;

// A leaf of a submenu: the labels of the submenus that lead to it, and what it does.
struct MenuLeaf {
  std::vector<std::string> submenus;
  std::string action;
  std::string target;  // printed; empty when the item has none
  std::string label;   // as the menu reads now (the items' widgets do not tell their action)
  bool operator==(const MenuLeaf& other) const { return action == other.action && target == other.target; }
};

std::string attribute(GMenuModel* model, int item, const char* name) {
  GVariant* value = g_menu_model_get_item_attribute_value(model, item, name, nullptr);
  if (!value) return "";
  gchar* printed = g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) && std::string(name) != G_MENU_ATTRIBUTE_TARGET
                       ? g_variant_dup_string(value, nullptr)
                       : g_variant_print(value, TRUE);
  std::string text = printed;
  g_free(printed);
  g_variant_unref(value);
  return text;
}

// The recent-notes and recent-workspaces lists change with every note opened: left out.
bool isRecentList(GMenuModel* submenu) {
  for (int i = 0; i < g_menu_model_get_n_items(submenu); ++i) {
    if (attribute(submenu, i, G_MENU_ATTRIBUTE_ACTION).starts_with("win.open-recent-")) return true;
    GMenuModel* section = g_menu_model_get_item_link(submenu, i, G_MENU_LINK_SECTION);
    const bool inSection = section && isRecentList(section);
    if (section) g_object_unref(section);
    if (inSection) return true;
  }
  return false;
}

void collectLeaves(GMenuModel* model, std::vector<std::string>& submenus, std::vector<MenuLeaf>& leaves) {
  for (int i = 0; i < g_menu_model_get_n_items(model); ++i) {
    if (GMenuModel* section = g_menu_model_get_item_link(model, i, G_MENU_LINK_SECTION)) {
      collectLeaves(section, submenus, leaves);
      g_object_unref(section);
    } else if (GMenuModel* submenu = g_menu_model_get_item_link(model, i, G_MENU_LINK_SUBMENU)) {
      if (!isRecentList(submenu)) {
        submenus.push_back(attribute(model, i, G_MENU_ATTRIBUTE_LABEL));
        collectLeaves(submenu, submenus, leaves);
        submenus.pop_back();
      }
      g_object_unref(submenu);
    } else if (!submenus.empty()) {
      std::string action = attribute(model, i, G_MENU_ATTRIBUTE_ACTION);
      if (!action.empty()) {
        leaves.push_back({submenus, action, attribute(model, i, G_MENU_ATTRIBUTE_TARGET),
                          attribute(model, i, G_MENU_ATTRIBUTE_LABEL)});
      }
    }
  }
}

std::vector<MenuLeaf> menuLeaves(Gtk::MenuButton& button) {
  std::vector<MenuLeaf> leaves;
  std::vector<std::string> submenus;
  collectLeaves(button.get_menu_model()->gobj(), submenus, leaves);
  return leaves;
}

// A shown item of the open menu with this label.
bool shows(GtkWidget* item, const std::string& label) {
  gchar* text = nullptr;
  g_object_get(item, "text", &text, nullptr);
  const bool same = text && label == text;
  g_free(text);
  return same;
}

GtkWidget* shownMenuItem(GtkWidget* root, const std::string& label) {
  // A menu not shown (yet, on a busy machine) shows no item.
  if (!root) return nullptr;
  if (std::string(G_OBJECT_TYPE_NAME(root)) == "GtkModelButton" && gtk_widget_get_mapped(root) && shows(root, label)) {
    return root;
  }
  for (GtkWidget* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child)) {
    if (GtkWidget* found = shownMenuItem(child, label)) return found;
  }
  return nullptr;
}

// Whether the submenu showing `item` has finished sliding in: a click during the slide lands
// where the item is drawn, not where it is laid out.
bool slideEnded(GtkWidget* item) {
  GtkWidget* stack = gtk_widget_get_ancestor(item, GTK_TYPE_STACK);
  return !stack || !gtk_stack_get_transition_running(GTK_STACK(stack));
}

// A pointer click on `point` of `widget` (its middle for click), in whichever surface (window or
// popover) shows it.
// Without --sync: xdotool then waits for a motion that never comes when the pointer is already
// there, and the server handles the motion before the press anyway.
bool clickAt(GtkWidget* widget, graphene_point_t point) {
  GtkNative* native = gtk_widget_get_native(widget);
  graphene_point_t at{};
  if (!native || !gtk_widget_compute_point(widget, GTK_WIDGET(native), &point, &at)) return false;
  double dx = 0, dy = 0;
  gtk_native_get_surface_transform(native, &dx, &dy);
  const auto xid = std::to_string(gdk_x11_surface_get_xid(gtk_native_get_surface(native)));
  return testing::xdotool({"mousemove", "--window", xid, std::to_string(int(at.x + dx)),
                           std::to_string(int(at.y + dy)), "click", "1"});
}
bool click(GtkWidget* widget) {
  return clickAt(widget, {float(gtk_widget_get_width(widget)) / 2, float(gtk_widget_get_height(widget)) / 2});
}

// Where each key of a burst went, told when one is missing: the keys the window saw and where
// its focus was, and the keys and text input the editor page saw.
class KeyTrail {
 public:
  explicit KeyTrail(DocumentWindow& window) : window_(window), keys_(Gtk::EventControllerKey::create()) {
    keys_->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keys_->signal_key_pressed().connect(
        [this](guint key, guint, Gdk::ModifierType) {
          Gtk::Widget* focus = window_.get_focus();
          seen_ += std::string(gdk_keyval_name(key)) + "@" + (focus ? G_OBJECT_TYPE_NAME(focus->gobj()) : "none") + " ";
          return false;
        },
        false);
    window_.add_controller(keys_);
    // The page types only while its window is active and its view holds the focus.
    watch(GTK_WIDGET(window_.gobj()), "notify::is-active", "window active", "window inactive");
    watch(window_.editor().widget().gobj(), "notify::has-focus", "view focused", "view unfocused");
    testing::evaluateToText(window_.editor().webView(),
                            "window.__trail = []; if (!window.__trailHeard) { window.__trailHeard = true;"
                            " ['keydown', 'input', 'focusin', 'focusout', 'focus', 'blur', 'mousedown', 'pointermove',"
                            " 'mouseup'].forEach(function (n) {"
                            " window.addEventListener(n, function (e) { var a = document.activeElement;"
                            " var box = a && a.tagName === 'TEXTAREA' ? JSON.stringify(a.value) + '[' + a.selectionStart +"
                            " ',' + a.selectionEnd + ']' : '';"
                            " window.__trail.push(n + ':' + (e.key || e.data || (e.detail ? 'x' + e.detail : '')) + '@' + (a ? a.tagName : '-') + box +"
                            " (document.hasFocus() ? '' : '(page unfocused)') +"
                            " (window.editor.getSelection().isEmpty() ? '' : '(' + window.editor.getSelection() + ')') +"
                            " ' t' + Math.round(e.timeStamp)); }, true); });"
                            " window.editor.onDidChangeModelContent(function (e) { window.__trail.push('model' +"
                            " (e.isFlush ? '(flush)' : '') + ':' + e.changes.map(function (c) {"
                            " return c.rangeOffset + '+' + c.rangeLength + '=' + JSON.stringify(c.text); }).join(',')); }); }"
                            " 'ok'");
  }
  ~KeyTrail() {
    for (const Watch& watch : watches_) g_signal_handler_disconnect(watch.widget, watch.handler);
    window_.remove_controller(keys_);
  }
  std::string describe() const {
    return "the window saw: " + seen_ + "\nthe page saw: " +
           testing::evaluateToText(window_.editor().webView(), "window.__trail.join(' ')").value_or("?") +
           "\nthe page holds: " +
           testing::evaluateToText(window_.editor().webView(), "JSON.stringify(window.editor.getValue())").value_or("?");
  }

 private:
  DocumentWindow& window_;
  struct Watch {
    GtkWidget* widget;
    gulong handler;
    const char* on;
    const char* off;
    const char* property;
    std::string* seen;
  };
  // Notes each change of a boolean property of `widget` among the keys.
  void watch(GtkWidget* widget, const char* signal, const char* on, const char* off) {
    watches_.push_back({widget, 0, on, off, signal + std::strlen("notify::"), &seen_});
    Watch& added = watches_.back();
    added.handler = g_signal_connect(widget, signal, G_CALLBACK(+[](GObject* object, GParamSpec*, gpointer data) {
      auto* watched = static_cast<Watch*>(data);
      gboolean value = FALSE;
      g_object_get(object, watched->property, &value, nullptr);
      *watched->seen += std::string("[") + (value ? watched->on : watched->off) + "] ";
    }), &added);
  }

  Glib::RefPtr<Gtk::EventControllerKey> keys_;
  std::list<Watch> watches_;
  std::string seen_;
};

class KeysLeaveEditorGui : public testing::DocumentWindowFixture {
 protected:
  static void SetUpTestSuite() {
    wren::testing::isolate_git_config();
    startApplication("com.wrenfold.tests.keysleave");
    installAccelerators(*application);
  }
  KeysLeaveEditorGui() {
    addSettingsAction(handlers, *application, *app);
    handlers.install(*application, "app");
  }
  ~KeysLeaveEditorGui() override {
    closeOtherWindows();
    window.reset();
    testing::spinFor(50ms);
  }

  // A window on a new note, with the sidebar shown when asked, and the editor clicked and focused.
  void open(bool withSidebar) {
    path = notes.write("Note.md", "");
    window = makeWindow(path, notes.str());
    window->presentWhenReady();
    ASSERT_TRUE(testing::spinUntil([&] {
      return window->get_mapped() && window->editor().isReady() && !window->model()->documentWorkPending();
    }));
    if (withSidebar && !window->panels().showingWorkspace()) window->panels().toggle(PanelState::ActivePane::workspace);
    ASSERT_TRUE(testing::spinUntil([&] {
      return !withSidebar || testing::findNamed(*window, sidebar_names::kSearch) != nullptr;
    }));
    // A burst right after the first click lost its first key, though the page saw it, unless
    // the page had answered a script before the click: it answers before it is clicked.
    ASSERT_TRUE(testing::evaluateToText(window->editor().webView(), "1") == "1");
    ASSERT_TRUE(testing::xdotool({"windowfocus", "--sync", testing::xWindowId(*window)}));
    ASSERT_TRUE(click(window->editor().widget().gobj()));
    // The page takes the focus after the view does: a key before that would go nowhere.
    ASSERT_TRUE(testing::spinUntil([&] {
      return window->editor().widget().has_focus() &&
             testing::evaluateToText(window->editor().webView(), "window.editor.hasTextFocus()") == "true";
    }));
  }
  GtkWidget* popover() {
    Gtk::Popover* shown = window->menuButton().get_popover();
    return shown && shown->get_mapped() ? GTK_WIDGET(shown->gobj()) : nullptr;
  }
  // Every toplevel but the note's window (dialogs, sheets, Settings, choosers) closed, as their
  // Close buttons would, so that whoever opened them hears it; one that will not close is
  // destroyed. Then the X focus goes back on the note's window, as a window manager gives it back.
  void closeOtherWindows() {
    const std::vector<GtkWindow*> others = otherWindows();
    for (GtkWindow* other : others) gtk_window_close(other);
    if (window && !others.empty()) {
      testing::spinFor(100ms);
      for (GtkWindow* stayed : otherWindows()) gtk_window_destroy(stayed);
      testing::spinFor(100ms);
      testing::xdotool({"windowfocus", "--sync", testing::xWindowId(*window)});
    }
  }
  // The toplevels shown besides the note's window.
  std::vector<GtkWindow*> otherWindows() const {
    GListModel* toplevels = gtk_window_get_toplevels();
    std::vector<GtkWindow*> others;
    for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
      auto* shown = static_cast<GtkWindow*>(g_list_model_get_item(toplevels, i));
      g_object_unref(shown);
      if (window && shown != GTK_WINDOW(window->gobj()) && gtk_widget_get_visible(GTK_WIDGET(shown))) others.push_back(shown);
    }
    return others;
  }
  // Types `word` with real keys and saves with Ctrl+S: whether the file then holds it.
  ::testing::AssertionResult typedAndSaved(const std::string& word) {
    const KeyTrail trail(*window);
    if (!testing::xtestType(word, 15ms) || !testing::xtestKey("s", true)) return ::testing::AssertionFailure() << "X";
    if (testing::spinUntil([&] { return read_all(path).find(word) != std::string::npos; }, 30s)) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the file holds \"" << read_all(path) << "\", the focus is on "
                                         << (window->get_focus() ? G_OBJECT_TYPE_NAME(window->get_focus()->gobj()) : "nothing")
                                         << "\n" << trail.describe();
  }

  ActionHandlers handlers;
  std::string path;
  std::unique_ptr<DocumentWindow> window;
};

TEST_F(KeysLeaveEditorGui, AfterEverySubmenuItemTheEditorTakesTheKeys) {
  open(false);
  window->activate_action("win.show-menu");
  ASSERT_TRUE(testing::spinUntil([&] { return popover() != nullptr; }));
  const std::vector<MenuLeaf> leaves = menuLeaves(window->menuButton());
  window->menuButton().popdown();
  ASSERT_GE(leaves.size(), 20u);

  for (const MenuLeaf& wanted : leaves) {
    // The submenus that lead to it read again: a Show item reads Hide once its panel is shown.
    const std::vector<MenuLeaf> now = menuLeaves(window->menuButton());
    const auto found = std::find(now.begin(), now.end(), wanted);
    ASSERT_NE(found, now.end()) << wanted.action;
    const MenuLeaf& leaf = *found;
    const std::string where = leaf.submenus.front() + " > " + leaf.action + " " + leaf.target;
    ASSERT_TRUE(testing::spinUntil([&] { return popover() == nullptr; }));
    std::vector<std::string> labels = leaf.submenus;
    labels.push_back(leaf.label);
    // On a loaded machine the header can still be laying out the previous item's panel as a click
    // lands, and a click can close the menu short of the item: a user whose click opened nothing,
    // or closed the menu, goes through it again. The item itself is clicked once.
    bool chosen = false;
    std::string missing;
    for (int attempt = 0; attempt < 3 && !chosen; ++attempt) {
      for (int i = 0; i < 4 && popover(); ++i) {
        testing::chord("Escape", {});
        testing::spinUntil([&] { return popover() == nullptr; }, 1s);
      }
      ASSERT_TRUE(click(GTK_WIDGET(window->menuButton().gobj()))) << where;
      if (!testing::spinUntil([&] { return popover() != nullptr; }, 5s)) {
        missing = "the menu did not open";
        continue;
      }
      size_t reached = 0;
      for (; reached < labels.size(); ++reached) {
        const auto shownItem = [&] {
          GtkWidget* item = shownMenuItem(popover(), labels[reached]);
          return item && slideEnded(item) ? item : nullptr;
        };
        testing::spinUntil([&] { return !popover() || shownItem(); });
        testing::spinFor(250ms);  // a slide that had yet to start when the item showed
        GtkWidget* item = shownItem();
        if (!item) {
          missing = "no item " + labels[reached] + (popover() ? " in the open menu" : ": the menu closed");
          break;
        }
        ASSERT_TRUE(click(item)) << where;
      }
      chosen = reached == labels.size();
    }
    ASSERT_TRUE(chosen) << where << ": " << missing;
    // A disabled item leaves the menu open on its submenu: Escape closes it all.
    testing::spinFor(200ms);
    for (int i = 0; i < 4 && popover(); ++i) {
      testing::chord("Escape", {});
      testing::spinFor(100ms);
    }
    testing::spinFor(300ms);
    // The PDF is rendered before its chooser opens: a chooser that came up later took the keys.
    if (leaf.action == "win.export-pdf") {
      ASSERT_TRUE(testing::spinUntil([&] { return !otherWindows().empty(); }, 20s)) << where << ": no chooser";
    }
    closeOtherWindows();
    // Preview alone hides the editor; Ctrl+1 brings it back, by key.
    if (window->panels().viewMode() == PanelState::previewOnly) {
      ASSERT_TRUE(testing::xtestKey("1", true));
      ASSERT_TRUE(testing::spinUntil([&] { return window->panels().viewMode() == PanelState::editorOnly; })) << where;
    }
    EXPECT_TRUE(typedAndSaved(" w" + std::to_string(&wanted - leaves.data()) + " ")) << "after " << where;
  }
}

// The editor reads typed text from a hidden text box; the browser changes that box on its own
// when the window's focus comes and goes (selects it, or resets it), and a press the editor does
// not take moves the focus off it. A key typed after such a change goes in after the keys before
// it, instead of replacing them or going nowhere.
TEST_F(KeysLeaveEditorGui, AKeyTypedAfterTheTextBoxChangedUnderTheEditorReplacesNothing) {
  const struct {
    const char* change;
    const char* script;
  } changes[] = {
      {"selected whole", "document.activeElement.select(); document.activeElement.selectionEnd"},
      {"emptied", "document.activeElement.value = ''; document.activeElement.value.length"},
      {"caret moved to its start", "document.activeElement.setSelectionRange(0, 0); document.activeElement.selectionEnd"},
      {"left for the page", "document.activeElement.blur(); document.activeElement.tagName"},
  };
  for (const auto& change : changes) {
    open(false);
    ASSERT_TRUE(testing::xtestType("th", 15ms));
    ASSERT_TRUE(testing::spinUntil([&] { return window->model()->markdownText() == "th"; })) << change.change;
    ASSERT_EQ(testing::evaluateToText(window->editor().webView(), "document.activeElement.tagName"), "TEXTAREA");
    std::optional<KeyTrail> trail(std::in_place, *window);
    ASSERT_TRUE(testing::evaluateToText(window->editor().webView(), change.script)) << change.change;
    ASSERT_TRUE(testing::xtestType("e fox", 15ms));
    ASSERT_TRUE(testing::xtestKey("s", true));
    EXPECT_TRUE(testing::spinUntil([&] { return window->model()->markdownText() == "the fox"; }))
        << change.change << ": the window holds \"" << window->model()->markdownText() << "\"\n" << trail->describe();
    EXPECT_TRUE(testing::spinUntil([&] { return read_all(path) == "the fox"; })) << change.change << ": " << read_all(path);
    trail.reset();
    window.reset();
    testing::spinFor(100ms);
  }
}

// A busy page gets a click's press after keys typed after it: its mouse events wait their turn
// and its keys do not. The keys go in where the click put the caret, and none is replaced.
TEST_F(KeysLeaveEditorGui, KeysTypedRightAfterAClickOnABusyPageGoWhereTheClickPutTheCaret) {
  open(false);
  ASSERT_TRUE(testing::xtestType("one two", 15ms));
  ASSERT_TRUE(testing::spinUntil([&] { return window->model()->markdownText() == "one two"; }));
  WebKitWebView* page = window->editor().webView();
  // Between "one" and " two", in the page's coordinates.
  auto spot = testing::evaluateToText(page,
      "var p = editor.getScrolledVisiblePosition({lineNumber: 1, column: 4});"
      " var r = editor.getDomNode().getBoundingClientRect();"
      " Math.round(r.left + p.left) + ',' + Math.round(r.top + p.top + p.height / 2)");
  ASSERT_TRUE(spot);
  graphene_point_t inPage{std::stof(spot->substr(0, spot->find(','))), std::stof(spot->substr(spot->find(',') + 1))};
  std::optional<KeyTrail> trail(std::in_place, *window);
  ASSERT_TRUE(testing::evaluateToText(
      page, "setTimeout(function () { var t = performance.now(); while (performance.now() - t < 1500) {} }, 50); 1"));
  testing::spinFor(300ms);
  ASSERT_TRUE(clickAt(GTK_WIDGET(page), inPage));
  ASSERT_TRUE(testing::xtestType("ab", 15ms));
  ASSERT_TRUE(testing::xtestKey("s", true));
  EXPECT_TRUE(testing::spinUntil([&] { return window->model()->markdownText() == "oneab two"; }))
      << "the window holds \"" << window->model()->markdownText() << "\"\n" << trail->describe();
  EXPECT_TRUE(testing::spinUntil([&] { return read_all(path) == "oneab two"; })) << read_all(path);
}

// Keys the input method composes still go in composed, however the editor takes plain keys.
TEST_F(KeysLeaveEditorGui, ADeadKeyAndALetterGoInAsTheirComposedCharacter) {
  open(false);
  ASSERT_TRUE(testing::xtestType("caf", 15ms));
  ASSERT_TRUE(testing::xtestAnyKey("dead_acute"));
  testing::spinFor(50ms);
  ASSERT_TRUE(testing::xtestType("e ok", 15ms));
  ASSERT_TRUE(testing::xtestKey("s", true));
  EXPECT_TRUE(testing::spinUntil([&] { return window->model()->markdownText() == "caf\u00e9 ok"; }))
      << "the window holds \"" << window->model()->markdownText() << "\"";
  EXPECT_TRUE(testing::spinUntil([&] { return read_all(path) == "caf\u00e9 ok"; })) << read_all(path);
}

// How the focus leaves the editor right after a burst of keys.
struct Leaving {
  const char* name;
  std::function<bool(KeysLeaveEditorGui&, DocumentWindow&)> leave;
};

TEST_F(KeysLeaveEditorGui, KeysTypedRightBeforeTheFocusLeavesAreSaved) {
  const Leaving ways[] = {
      {"F10", [](auto&, DocumentWindow&) { return testing::chord("F10", {}); }},
      {"Ctrl+comma", [](auto&, DocumentWindow&) { return testing::chord("comma", {"Control_L"}); }},
      {"the menu button", [](auto&, DocumentWindow& w) { return click(GTK_WIDGET(w.menuButton().gobj())); }},
      {"the sidebar", [](auto&, DocumentWindow& w) {
         Gtk::Widget* search = testing::findNamed(w, sidebar_names::kSearch);
         return search && click(search->gobj());
       }},
  };
  const std::string burst = "the quick brown fox jumps over a lazy do";
  ASSERT_EQ(burst.size(), 40u);
  for (const Leaving& way : ways) {
    open(true);
    std::optional<KeyTrail> trail(std::in_place, *window);
    ASSERT_TRUE(testing::xtestType(burst, 12ms));
    ASSERT_TRUE(way.leave(*this, *window)) << way.name;
    // Every key reaches the window before the note is saved (from wherever the focus went).
    EXPECT_TRUE(testing::spinUntil([&] { return window->model()->markdownText() == burst; }, 60s))
        << way.name << ": the window holds \"" << window->model()->markdownText() << "\"\n" << trail->describe();
    trail.reset();
    window->menuButton().popdown();
    closeOtherWindows();
    window->activate_action("win.save");
    EXPECT_TRUE(testing::spinUntil([&] { return read_all(path) == burst; })) << way.name << ": " << read_all(path);
    window.reset();
    testing::spinFor(100ms);
  }
}

}  // namespace
}  // namespace wren::app

