// The header bar's toolbar on a whole window: each panel button, clicked with the pointer, shows
// its panel; the Format menu's items write their Markdown in the editor; a drawing disables the
// formatting and publishing controls and says why; and the preview beside the editor shows the
// diagram or formula under the caret, while the preview alone shows the whole note with its
// minimap.
#include <gtest/gtest.h>

#include "document_window_fixture.hpp"
#include "publishing/publishing_model.hpp"
#include "shell/toolbar_items.hpp"
#include "webkit_support.hpp"
#include "widget_lookup.hpp"
#include "x_input.hpp"

namespace wren::app {
namespace {

using Pane = PanelState::ActivePane;

class WindowToolbarGui : public testing::DocumentWindowFixture {
 protected:
  static void SetUpTestSuite() { startApplication("com.wrenfold.tests.toolbar"); }

  // Scripts sent before the editor is ready would find no editor, hence the wait for both
  // conditions. A timeout is recorded as a failure but the window is still returned.
  std::unique_ptr<DocumentWindow> openReady(const std::string& path) {
    auto window = makeWindow(path, notes.str());
    window->set_default_size(1200, 700);
    window->presentWhenReady();
    EXPECT_TRUE(testing::spinUntil([&] { return window->get_mapped() && window->editor().isReady(); }));
    return window;
  }
  // A script that gives no value reads as an empty string, so polling callers can simply try
  // again.
  static std::string run(WebKitWebView* view, const std::string& script) {
    return testing::evaluateToText(view, script).value_or("");
  }
  static std::string editorText(DocumentWindow& window) {
    return run(window.editor().webView(), "window.editor ? window.editor.getValue() : ''");
  }
  // Puts the text in the editor and selects from one offset to another.
  static void setText(DocumentWindow& window, const std::string& text, int from, int to) {
    // The text goes in through the page, then the wait lets the model catch up, so that the
    // selection is made on text both sides agree on.
    run(window.editor().webView(), "window.replaceAllUndoable(" + quoted(text) + "); ''");
    testing::spinUntil([&] { return window.model()->markdownText() == text; });
    // Offsets count characters from the start of the whole text, newlines included: in
    // "one\ntwo\nthree", 0 to 13 covers all three lines. Equal offsets leave a bare caret.
    run(window.editor().webView(),
        "var m = window.editor.getModel(); window.editor.setSelection(window.monaco.Selection.fromPositions("
        "m.getPositionAt(" + std::to_string(from) + "), m.getPositionAt(" + std::to_string(to) + "))); ''");
  }
  // Makes a single-quoted JavaScript literal. Only newlines are escaped, so the text must hold no
  // single quote or backslash.
  static std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out + "'";
  }
  // The item of an open popover menu that shows this label.
  static Gtk::Widget* menuItem(Gtk::Widget& root, const std::string& label) {
    // Reading a property that a class lacks makes GLib warn, so the class is asked first. Widgets
    // without a "text" property are passed over and only their children searched.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(root.gobj()), "text")) {
      gchar* text = nullptr;
      // g_object_get hands back a copy of the string, which is compared before it is freed.
      g_object_get(root.gobj(), "text", &text, nullptr);
      const bool found = text && label == text;
      g_free(text);
      if (found) return &root;
    }
    // Depth first, so the first match in child order wins.
    for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling()) {
      if (Gtk::Widget* found = menuItem(*child, label)) return found;
    }
    return nullptr;
  }
  // The name must belong to a button that is already in the window, because the result of the cast
  // is dereferenced at once.
  static Gtk::Button& button(DocumentWindow& window, const std::string& name) {
    return *dynamic_cast<Gtk::Button*>(testing::findNamed(window, name));
  }
};

TEST_F(WindowToolbarGui, EachPanelButtonShowsItsPanelAndPublishOpensItsSheet) {
  auto window = openReady(notes.write("Note.md", "x"));
  const std::pair<const char*, Pane> panels[] = {{"rt.toolbar.workspace", Pane::workspace},
                                                 {"rt.toolbar.graph", Pane::graph},
                                                 {"rt.toolbar.timeline", Pane::timeline},
                                                 {"rt.toolbar.assistant", Pane::aiAssistant}};
  // The panels take turns: each is opened and closed again before the next, so a button's accent
  // can come only from its own panel.
  for (const auto& [name, pane] : panels) {
    Gtk::Button& pressed = button(*window, name);
    ASSERT_TRUE(testing::focusAndClick(*window, pressed)) << name;
    // Both are awaited: the panel state says the pane is showing, and the content has a widget for
    // it.
    ASSERT_TRUE(testing::spinUntil([&] { return window->panels().showing(pane) && window->content().panel(pane); }))
        << name;
    EXPECT_TRUE(pressed.has_css_class("accent")) << name;
    // The pointer is on the button already: pressed again by its keyboard activation.
    pressed.activate();
    ASSERT_TRUE(testing::spinUntil([&] { return !window->panels().showing(pane); })) << name;
    EXPECT_FALSE(pressed.has_css_class("accent")) << name;
  }
  EXPECT_EQ(button(*window, "rt.toolbar.workspace").get_tooltip_text(), "Workspace Explorer Sidebar");

  // A window's panels start at these widths until the user drags a divider.
  std::map<Pane, double> widths;
  // A pane missing from the specs would read as 0 from the map and fail the comparisons below.
  for (const auto& spec : window->content().panelSpecs()) widths[spec.pane] = spec.defaultWidth;
  EXPECT_EQ(widths[Pane::workspace], 240);
  EXPECT_EQ(widths[Pane::timeline], 300);

  ASSERT_TRUE(testing::focusAndClick(*window, button(*window, "rt.toolbar.publish")));
  // The model's flag is checked here, not the sheet's window.
  ASSERT_TRUE(testing::spinUntil([&] { return window->parts().find<PublishingModel>()->showingPublishSheet(); }));
}

TEST_F(WindowToolbarGui, FormatMenuItemsWriteTheirMarkdownInTheEditor) {
  auto window = openReady(notes.write("Note.md", ""));
  Gtk::MenuButton& format = window->toolbar().formatMenu();
  EXPECT_EQ(format.get_name(), "formatMenu");
  EXPECT_EQ(format.get_tooltip_text(), "Format");
  // A failed ASSERT leaves only this lambda, so the loop below would still go on to compare the
  // text and report that case.
  const auto choose = [&](const std::string& label) {
    format.popup();
    // The popover may not exist until the menu has been opened, so its items are looked up only
    // once it is mapped.
    ASSERT_TRUE(testing::spinUntil([&] { return format.get_popover() && format.get_popover()->get_mapped(); }));
    Gtk::Widget* item = menuItem(*format.get_popover(), label);
    ASSERT_NE(item, nullptr) << label;
    gtk_widget_activate(item->gobj());
  };
  // Offsets select within `text`. In "a word", 2 to 6 is "word", which Bold wraps; in "a
  // **word**", 4 to 8 is the same word inside its asterisks, and Bold takes them away. Heading 2
  // has a caret at 4, inside the line, yet its marker goes to the line's start. Code with nothing
  // selected inserts an empty pair of backticks.
  struct Case {
    const char* item;
    std::string text;
    int from, to;
    std::string expected;
  } cases[] = {
      {"Bullet List", "one\ntwo\nthree", 0, 13, "- one\n- two\n- three"},
      {"Numbered List", "one\ntwo", 0, 7, "1. one\n2. two"},
      {"Heading 2", "heading here", 4, 4, "## heading here"},
      {"Bold", "a word", 2, 6, "a **word**"},
      {"Bold", "a **word**", 4, 8, "a word"},
      {"Code", "x", 1, 1, "x``"},
  };
  // Each case replaces the whole text first, so none depends on what the previous one wrote.
  for (const auto& c : cases) {
    setText(*window, c.text, c.from, c.to);
    choose(c.item);
    EXPECT_TRUE(testing::spinUntil([&] { return editorText(*window) == c.expected; }))
        << c.item << ": " << editorText(*window);
  }
}

TEST_F(WindowToolbarGui, ADrawingDisablesFormattingAndPublishingAndSaysWhy) {
  auto window = openReady(notes.write("Picture.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"));
  // The controls are disabled some time after the window is ready, so this waits; the checks that
  // follow rely on it.
  ASSERT_TRUE(testing::spinUntil([&] { return !window->toolbar().formatMenu().get_sensitive(); }));
  EXPECT_EQ(window->toolbar().formatMenu().get_tooltip_text(), kNotForSvgTooltip);
  Gtk::Button& publish = button(*window, "rt.toolbar.publish");
  EXPECT_FALSE(publish.get_sensitive());
  EXPECT_EQ(publish.get_tooltip_text(), kNotForSvgTooltip);
  // The graph button stays usable, which shows that the drawing does not disable the whole
  // toolbar.
  EXPECT_TRUE(button(*window, "rt.toolbar.graph").get_sensitive());
}

TEST_F(WindowToolbarGui, ThePreviewBesideTheEditorShowsTheBlockUnderTheCaret) {
  // By line: 1 is prose, 3 to 6 are the mermaid block, and 8 is the formula. The caret positions
  // below depend on this layout.
  const std::string note = "Plant tulips.\n\n```mermaid\ngraph TD\n    A --> B\n```\n\n$$x^2$$\n";
  auto window = openReady(notes.write("Note.md", note));
  window->panels().setViewMode(PanelState::split);
  const auto preview = [&](const std::string& script) { return run(window->preview().webView(), script); };
  // Gives an empty string while the page has no content element yet, so the waits keep polling
  // instead of meeting a script error.
  const auto content = [&] { return preview("(document.getElementById('wren-content') || {}).innerHTML || ''"); };
  const auto caretAt = [&](int line) {
    run(window->editor().webView(),
        "window.editor.setPosition({ lineNumber: " + std::to_string(line) + ", column: 2 }); ''");
  };

  caretAt(4);
  ASSERT_TRUE(testing::spinUntil([&] {
    const std::string html = content();
    return html.find("class=\"mermaid") != std::string::npos && html.find("tulips") == std::string::npos;
  })) << content();
  // The mermaid element can be in the page before its drawing is, so the svg inside it gets a wait
  // of its own.
  EXPECT_TRUE(testing::spinUntil([&] { return preview("String(!!document.querySelector('div.mermaid svg'))") == "true"; }))
      << "the block is drawn as a diagram, not shown as its source: " << content();
  caretAt(1);
  ASSERT_TRUE(testing::spinUntil([&] { return content().find("Diagram &amp; Formula Preview") != std::string::npos; }))
      << content();
  EXPECT_EQ(preview("String(window.__minimapEnabled)"), "false");

  window->panels().setViewMode(PanelState::previewOnly);
  ASSERT_TRUE(testing::spinUntil([&] { return content().find("tulips") != std::string::npos; })) << content();
  EXPECT_TRUE(testing::spinUntil([&] { return preview("String(window.__minimapEnabled)") == "true"; }));
}

}  // namespace
}  // namespace wren::app
