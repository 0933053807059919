/*
 * Checks the page that shows two versions of a text side by side, and the script snippets that
 * update it once it is loaded. The two helpers supply one fixed theme and one set of options, so
 * the expected strings below can be written out in full. Colours flow from theme tokens through
 * diff_theme_colors into both the theme snippet and the configuration object inside the page. A
 * change to the helpers' values therefore breaks several tests at once.
 */
#include <gtest/gtest.h>

#include "json/value.hpp"
#include "page_skeleton.hpp"
#include "pages/diff_shell.hpp"

namespace wren::diff_shell {
namespace {

theme::ThemeTokens tokens() {
  theme::ThemeTokens t;
  t.is_dark = true;
  t.success = "#22aa55";
  // Upper case and with its own alpha on purpose: the derived colours must be lower case and
  // replace the 80, giving #ff4d4d1a and #ff4d4d66.
  t.error = "#FF4D4D80";
  t.editor_bg = "#101010";
  t.editor_line_highlight = "#202020";
  t.editor_cursor = "#ff0000";
  t.editor_selection = "#3366ff55";
  return t;
}

DiffOptions options(std::string old_text, std::string new_text) {
  DiffOptions o;
  o.old_text = std::move(old_text);
  o.new_text = std::move(new_text);
  o.font_size = 12;
  o.theme = tokens();
  o.asset_base_url = "A/";
  return o;
}

TEST(DiffPage, Skeleton) {
  EXPECT_EQ(testing::page_skeleton(build_diff_html(options("a", "b"))), R"skel(html
  head
    title | Version diff
    meta charset="utf-8"
    meta name="viewport" content="width=device-width, initial-scale=1.0, maximum-scale=1.0, user-scalable=no"
    style
    script
    script
    link rel="stylesheet" href="A/vendor/monaco/code-editor.css"
    script src="A/vendor/monaco/code-editor.js"
  body
    div id="container"
    script
)skel");
}

TEST(DiffPage, ColoursFromSuccessAndError) {
  const auto colours = diff_theme_colors(tokens());
  EXPECT_EQ(colours.inserted_line_bg, "#22aa551a");
  EXPECT_EQ(colours.inserted_text_bg, "#22aa5566");
  EXPECT_EQ(colours.removed_line_bg, "#ff4d4d1a");
  EXPECT_EQ(colours.removed_text_bg, "#ff4d4d66");
  theme::ThemeTokens odd;
  // A colour that is not in hex form falls back to grey 808080, and the line alpha 1a is still
  // appended.
  odd.success = "green";
  EXPECT_EQ(diff_theme_colors(odd).inserted_line_bg, "#8080801a");
}

TEST(DiffPage, Snippets) {
  EXPECT_EQ(
      build_diff_theme_js(tokens()),
      R"(if (window.wrenApplyTheme) { window.wrenApplyTheme({"editorBg":"#101010","editorCursor":"#ff0000",)"
      R"("editorLineHighlight":"#202020","editorSelection":"#3366ff55","insertedLineBg":"#22aa551a",)"
      R"("insertedTextBg":"#22aa5566","isDark":true,"removedLineBg":"#ff4d4d1a","removedTextBg":"#ff4d4d66"}); })");
  // Zero is not passed on to the page; it becomes 16, while 13.5 keeps its fraction.
  EXPECT_EQ(build_diff_font_size_js(0), "if (window.wrenSetFontSize) { window.wrenSetFontSize(16); }");
  EXPECT_EQ(build_diff_font_size_js(13.5), "if (window.wrenSetFontSize) { window.wrenSetFontSize(13.5); }");
  // An absent text becomes null. The slash in the closing tag is escaped so that the string cannot
  // end a script element.
  EXPECT_EQ(build_diff_set_texts_js(std::nullopt, "new </script>\n"),
            R"(if (window.wrenSetTexts) { window.wrenSetTexts(null, "new <\/script>\n"); })");
  EXPECT_EQ(build_diff_set_texts_js("old", std::nullopt),
            R"(if (window.wrenSetTexts) { window.wrenSetTexts("old", null); })");
}

TEST(DiffPage, ConfigurationKeepsTheTexts) {
  // The new text looks like a template placeholder, so this fails if filling the page also
  // replaces markers inside the user's text.
  const std::string page = build_diff_html(options("old </script>", "{{DIFF_JS}}"));
  const std::string open = "window.__wrenDiffConfig = ";
  const auto start = page.find(open) + open.size();
  // The object runs from just after the assignment to the first semicolon followed by a closing
  // script tag.
  const auto config = json::Value::parse(page.substr(start, page.find(";</script>", start) - start));
  EXPECT_EQ(*config.find("oldText"), json::Value("old </script>"));
  EXPECT_EQ(*config.find("newText"), json::Value("{{DIFF_JS}}"));
  EXPECT_EQ(*config.find("fontSize"), json::Value("12"));
  EXPECT_EQ(config.find("theme")->dump(), colors_to_json(diff_theme_colors(tokens())).dump(json::Style::Compact, true));
}

}  // namespace
}  // namespace wren::diff_shell
