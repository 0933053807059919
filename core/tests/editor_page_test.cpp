/*
 * Builds the editor page from a set of options and checks three things: the order of its elements,
 * the configuration object written into a script, and which placeholders are filled in. The
 * configuration is cut back out of the finished page, so the tests see what a browser would get.
 */
#include <gtest/gtest.h>

#include "json/value.hpp"
#include "page_skeleton.hpp"
#include "pages/editor_shell.hpp"

namespace wren::editor_shell {
namespace {

EditorOptions options(std::string text, double font_size = 14) {
  EditorOptions o;
  o.initial_text = std::move(text);
  o.font_size = font_size;
  o.theme = {true, "#101010", "#202020", "#ff0000", "#3366ff55"};
  o.asset_base_url = "A/";
  // Both placeholders stand in the script so that a test can see whether they are filled after the
  // script is inserted.
  o.bridge_script = "bridge({{ASSET_BASE}}{{CONFIG_JSON}})";
  return o;
}

// Stops at the first ";</script>" after the assignment. A note's own "</script>" cannot end it
// early, because the page writes that as "<\/script>".
std::string config_of(const std::string& page) {
  const std::string open = "window.__wrenEditorConfig = ";
  const auto start = page.find(open) + open.size();
  return page.substr(start, page.find(";</script>", start) - start);
}

TEST(EditorPage, Skeleton) {
  EXPECT_EQ(testing::page_skeleton(build_editor_html(options("# Title"))), R"skel(html
  head
    title | Markdown editor
    meta charset="utf-8"
    meta name="viewport" content="width=device-width, initial-scale=1.0, maximum-scale=1.0, user-scalable=no"
    style
    script
    script
    link rel="stylesheet" href="A/vendor/monaco/code-editor.css"
    script src="A/vendor/monaco/code-editor.js"
    script src="A/js/active-block-scanner.js"
    script src="A/js/svg-paste.js"
  body
    div id="container"
    script
)skel");
}

TEST(EditorPage, Configuration) {
  // A font size of 0 becomes "16", and sizes are written as strings. The escapes keep the note
  // from closing the script element or opening an HTML comment in it, and still parse as the same
  // text.
  EXPECT_EQ(
      config_of(build_editor_html(options("a</script>b<!--c", 0))),
      R"({"assetBase":"A/","fontSize":"16","initialText":"a<\/script>b\u003c!--c","theme":{"editorBg":"#101010",)"
      R"("editorCursor":"#ff0000","editorLineHighlight":"#202020","editorSelection":"#3366ff55","isDark":true}})");
}

TEST(EditorPage, BridgeGetsTheAssetBaseButTheDocumentKeepsItsText) {
  const std::string text = "{{BODY}} {{ASSET_BASE}} {{CONFIG_JSON}} {{EDITOR_JS}}";
  const auto page = build_editor_html(options(text, 13.5));
  EXPECT_NE(page.find("<script>bridge(A/" + config_of(page) + ")</script>"), std::string::npos)
      << "the bridge step comes before the asset and configuration steps";
  const auto config = json::Value::parse(config_of(page));
  EXPECT_EQ(*config.find("initialText"), json::Value(text));
  EXPECT_EQ(*config.find("fontSize"), json::Value("13.5"));
  // Looks for an unfilled slot right before the closing tag; the note's own {{EDITOR_JS}} is
  // followed by a quote and does not match.
  EXPECT_EQ(page.find("{{EDITOR_JS}}</script>"), std::string::npos);
}

}  // namespace
}  // namespace wren::editor_shell
