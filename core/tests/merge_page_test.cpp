/*
 * Builds the merge page and its script snippets from one small fixed session and theme, and
 * compares the output with expected text. The tests cover the element tree, the colours derived
 * from the theme, the JSON form of a session, and the calls that push new state into an open page.
 * The on-disk text of the session contains a closing script tag, which the escaping checks rely
 * on. The last test reads the embedded configuration back out of the page and compares it with the
 * same JSON functions.
 */
#include <gtest/gtest.h>

#include "json/value.hpp"
#include "page_skeleton.hpp"
#include "pages/merge_shell.hpp"

namespace wren::merge_shell {
namespace {

theme::ThemeTokens tokens() {
  theme::ThemeTokens t;
  t.accent = "#3366ff";
  t.success = "#33cc33";
  t.error = "#ff4d4d";
  t.text_muted = "#888888";
  t.bg_secondary = "#f3f3f3";
  t.text_primary = "#222";
  t.border = "#d0d0d0";
  t.editor_bg = "#fff";
  return t;
}

// The hunks are written by hand and not computed from the texts. The second one has zero lengths
// throughout and gives the JSON test another kind to print. The Snippets test also needs "</" to
// occur exactly once in these texts.
merge3::MergeSession session() {
  merge3::MergeSession s;
  s.base = "a\nb\n";
  s.yours = "a\nyours\n";
  s.on_disk = "a\ndisk </script>\n";
  s.disk_sha256 = "00ff";
  s.initial_result = "a\nyours\n";
  s.conflict_count = 1;
  s.hunks = {{merge3::MergeHunkKind::Conflict, 1, 1, 1, 1, 1, 1, 1, 1},
             {merge3::MergeHunkKind::OnDisk, 2, 0, 2, 0, 2, 0, 2, 0}};
  return s;
}

MergeOptions options() {
  MergeOptions o;
  o.session = session();
  o.font_size = 13;
  o.theme = tokens();
  o.asset_base_url = "A/";
  return o;
}

TEST(MergePage, Skeleton) {
  // Indentation shows the nesting, and text follows the bar. Script and style elements appear
  // without their content, so edits inside them leave this test alone. The asset base is put
  // directly in front of "vendor/", so it has to end with a slash, as "A/" does.
  EXPECT_EQ(testing::page_skeleton(build_merge_html(options())), R"skel(html
  head
    title | Merge
    meta charset="utf-8"
    meta name="viewport" content="width=device-width, initial-scale=1.0, maximum-scale=1.0, user-scalable=no"
    style
    script
    script
    link rel="stylesheet" href="A/vendor/monaco/code-editor.css"
    script src="A/vendor/monaco/code-editor.js"
  body
    div id="app"
      div id="toolbar"
        button id="prev" type="button" title="Previous change (Alt+Up)" | Previous
        button id="next" type="button" title="Next change (Alt+Down)" | Next
        span class="sep"
        button id="take-yours" type="button" title="Take yours (Ctrl+1)" | Take yours
        button id="take-disk" type="button" title="Take on disk (Ctrl+2)" | Take on disk
        button id="take-both-yours" type="button" title="Take both, yours first (Ctrl+3)" | Take both, yours first
        button id="take-both-disk" type="button" title="Take both, on disk first (Ctrl+4)" | Take both, on disk first
        span id="count"
        span class="spacer"
        span id="notice" hidden=""
        button id="refresh" type="button" hidden="" | Refresh
        button id="cancel" type="button" | Cancel
        button id="apply" class="primary" type="button" disabled="" | Apply
      div id="compact-tabs" role="tablist" hidden=""
        button class="active" type="button" role="tab" data-pane="yours" | Yours
        button type="button" role="tab" data-pane="base" | Last saved
        button type="button" role="tab" data-pane="disk" | On disk
      div id="panes"
        div class="pane" data-pane="yours"
          div class="pane-title" | Your version
          div id="pane-yours"
        div class="pane" data-pane="base"
          div class="pane-title" | Last saved
          div id="pane-base"
        div class="pane" data-pane="disk"
          div class="pane-title" | On disk now
          div id="pane-disk"
      div id="result-pane"
        div class="pane-title" | Result
        div id="result"
    script
)skel");
}

TEST(MergePage, DefaultThemeGivesTheTemplateColours) {
  // A line background is the marker colour with two hex digits of opacity appended: 29 is 41 of
  // 255, about 16 percent.
  const auto c = merge_theme_colors(tokens());
  EXPECT_EQ(c.yours_line_bg, "#3366ff29");
  EXPECT_EQ(c.disk_line_bg, "#33cc3329");
  EXPECT_EQ(c.conflict_line_bg, "#ff4d4d29");
  EXPECT_EQ(c.same_line_bg, "#88888829");
  EXPECT_EQ(c.yours_marker, "#3366ff");
  EXPECT_EQ(c.disk_marker, "#33cc33");
  EXPECT_EQ(c.conflict_marker, "#ff4d4d");
  EXPECT_EQ(c.chrome_bg, "#f3f3f3");
  EXPECT_EQ(c.editor_bg, "#fff");

  // Derived colours are normalised: "#3366FF80" loses its own opacity and becomes lower case
  // before 29 is added. A value that is no colour falls back to the grey #808080, while the accent
  // itself keeps its spelling.
  auto odd = tokens();
  odd.accent = "#3366FF80";
  odd.success = "not a colour";
  const auto d = merge_theme_colors(odd);
  EXPECT_EQ(d.yours_line_bg, "#3366ff29");
  EXPECT_EQ(d.yours_marker, "#3366ff");
  EXPECT_EQ(d.disk_line_bg, "#80808029");
  EXPECT_EQ(d.disk_marker, "#808080");
  EXPECT_EQ(d.accent, "#3366FF80") << "passed through unchanged";
}

TEST(MergePage, SessionJson) {
  // Keys come out in alphabetical order, not in the order of the struct. The closing script tag is
  // still intact here, since escaping belongs to the step that places the JSON in a script.
  EXPECT_EQ(
      session_to_json(session()).dump(json::Style::Compact, true),
      R"({"base":"a\nb\n","conflictCount":1,"diskSha256":"00ff","hunks":[{"baseLen":1,"baseStart":1,"diskLen":1,)"
      R"("diskStart":1,"kind":"conflict","resultLen":1,"resultStart":1,"yoursLen":1,"yoursStart":1},{"baseLen":0,)"
      R"("baseStart":2,"diskLen":0,"diskStart":2,"kind":"onDisk","resultLen":0,"resultStart":2,"yoursLen":0,)"
      R"("yoursStart":2}],"initialResult":"a\nyours\n","onDisk":"a\ndisk </script>\n","yours":"a\nyours\n"})");
  // A default session still prints all its keys, with empty texts and an empty list.
  EXPECT_EQ(session_to_json({}).dump(json::Style::Compact, true),
            R"({"base":"","conflictCount":0,"diskSha256":"","hunks":[],"initialResult":"","onDisk":"","yours":""})");
  const struct {
    merge3::MergeHunkKind kind;
    const char* name;
  } kinds[] = {{merge3::MergeHunkKind::Yours, "yours"},
               {merge3::MergeHunkKind::OnDisk, "onDisk"},
               {merge3::MergeHunkKind::Same, "same"},
               {merge3::MergeHunkKind::Conflict, "conflict"}};
  // The session above covers just two of the kinds, so this loop pins the spelling of the four.
  for (const auto& k : kinds) {
    merge3::MergeHunk hunk;
    hunk.kind = k.kind;
    EXPECT_EQ(*hunk_to_json(hunk).find("kind"), json::Value(k.name));
  }
}

TEST(MergePage, Snippets) {
  // The expected text is the plain JSON with its single "</" turned into "<\/", which JavaScript
  // reads as the same characters. The window check in front makes the call do nothing in a page
  // that has not defined the function.
  EXPECT_EQ(build_merge_set_session_js(session()),
            "if (window.wrenSetSession) { window.wrenSetSession(" +
                session_to_json(session())
                    .dump(json::Style::Compact, true)
                    .replace(session_to_json(session()).dump(json::Style::Compact, true).find("</"), 2, "<\\/") +
                ", true); }");
  // The message travels as a string literal: in the raw string, the quotes and the line break are
  // visible backslash escapes.
  EXPECT_EQ(build_merge_apply_failed_js("The file \"a\" changed\nagain", true),
            R"(if (window.wrenApplyFailed) { window.wrenApplyFailed("The file \"a\" changed\nagain", true); })");
  EXPECT_EQ(build_merge_apply_failed_js("</script>", false),
            R"(if (window.wrenApplyFailed) { window.wrenApplyFailed("<\/script>", false); })");
  auto with_markup = tokens();
  with_markup.editor_cursor = "</x>";
  const auto theme_js = build_merge_theme_js(with_markup);
  EXPECT_TRUE(theme_js.starts_with(R"(if (window.wrenApplyTheme) { window.wrenApplyTheme({"accent":"#3366ff",)"));
  EXPECT_NE(theme_js.find(R"("editorCursor":"</x>")"), std::string::npos) << "the theme snippet has no escaping step";
}

TEST(MergePage, ConfigurationEscapesTheTexts) {
  const auto page = build_merge_html(options());
  // A browser ends a script element at the first closing tag, even inside a string, so the raw tag
  // would cut the configuration short.
  EXPECT_EQ(page.find("disk </script>"), std::string::npos);
  const std::string open = "window.__wrenMergeConfig = ";
  const auto start = page.find(open) + open.size();
  // The value runs from the assignment to the first ";</script>" behind it. Parsing turns "<\/"
  // back into "</", so the session compares equal to its unescaped JSON.
  const auto config = json::Value::parse(page.substr(start, page.find(";</script>", start) - start));
  EXPECT_EQ(config.find("session")->dump(), session_to_json(session()).dump(json::Style::Compact, true));
  EXPECT_EQ(config.find("theme")->dump(),
            colors_to_json(merge_theme_colors(tokens())).dump(json::Style::Compact, true));
  // The font size is set as the number 13 but expected as a text value, like the asset base.
  EXPECT_EQ(*config.find("fontSize"), json::Value("13"));
  EXPECT_EQ(*config.find("assetBase"), json::Value("A/"));
}

}  // namespace
}  // namespace wren::merge_shell
