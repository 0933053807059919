// The edit protocol and the page builders through the C header: each entry point lifts its
// arguments in declaration order and answers what the core function gives for them.
#include <gtest/gtest.h>

#include "ai/edit_protocol.hpp"
#include "ffi_core_fixture.hpp"
#include "pages/chat_shell.hpp"
#include "pages/diff_shell.hpp"
#include "pages/editor_shell.hpp"
#include "pages/merge_shell.hpp"
#include "pages/preview.hpp"
#include "theme_engine.hpp"

namespace wren::testing {
namespace {

namespace edit = ai::edit_protocol;

// The front end's writers of the records that only travel into the core.
void write_editor_options(ffi::Writer& w, const editor_shell::EditorOptions& o) {
  // Fields travel without names or tags, so their order here is the whole contract with the core's
  // reader. Two neighbouring strings written in the wrong order would still lift, and would land
  // in each other's place.
  ffi::write_string(w, o.initial_text);
  ffi::write_f64(w, o.font_size);
  ffi::write_bool(w, o.theme.is_dark);
  // The four colours follow the dark flag directly, since a nested record is written in place with
  // no length or marker of its own.
  for (const auto* colour : {&o.theme.editor_bg, &o.theme.editor_line_highlight, &o.theme.editor_cursor,
                             &o.theme.editor_selection}) {
    ffi::write_string(w, *colour);
  }
  ffi::write_string(w, o.asset_base_url);
  ffi::write_string(w, o.bridge_script);
}

void write_preview_options(ffi::Writer& w, const preview::PreviewOptions& o) {
  ffi::write_string(w, o.body_html);
  ffi::write_f64(w, o.font_size);
  ffi::write_bool(w, o.show_minimap);
  // Enum values on the wire are four-byte integers counted from one, so Document goes out as 2 and
  // the other mode as 1. Zero would be rejected as an invalid value.
  ffi::write_i32(w, o.scroll_mode == preview::PreviewScrollMode::Document ? 2 : 1);
  ffi::write_string(w, o.asset_base_url);
  ffi::write_string(w, o.bridge_script);
  ffi::write_string(w, o.snippet_css);
}

void write_merge_options(ffi::Writer& w, const merge_shell::MergeOptions& o) {
  // The session and the theme have writers among the core's codecs, so those are reused, and just
  // the fields around them are laid out by hand.
  ffi::codec::write_MergeSession(w, o.session);
  ffi::write_f64(w, o.font_size);
  ffi::codec::write_ThemeTokens(w, o.theme);
  ffi::write_string(w, o.asset_base_url);
  ffi::write_string(w, o.bridge_script);
}

void write_chat_message(ffi::Writer& w, const chat_shell::ChatRenderMessage& m) {
  ffi::write_string(w, m.id);
  // The role goes through its codec, which writes the number the core's reader expects instead of
  // the C++ enum's own value.
  ffi::codec::write_Role(w, m.role);
  ffi::write_string(w, m.body_html);
  ffi::write_bool(w, m.can_insert);
}

// Runs a free function's entry point with a status of its own; the call must succeed.
template <class Call>
std::string result_of(Call call) {
  // Each run gets a new status, so an error left by one call cannot be mistaken for the result of
  // the next.
  CallStatus status = fresh_status();
  CoreBuffer result = call(&status);
  EXPECT_EQ(status.code, 0) << (status.code != 0 ? take_error(status) : "");
  return take_bytes(result);
}

// The failure text of a call that could not lift an argument.
template <class Call>
std::string conversion_failure(Call call) {
  // What the call returns is dropped, because a failed lift leaves its answer in the status: code
  // 2 and a text naming the argument.
  CallStatus status = fresh_status();
  call(&status);
  EXPECT_EQ(status.code, 2);
  return take_error(status);
}

TEST(FfiPageCallsTest, EditProtocol) {
  // In order: plain text, a well-formed tool call, a tool call with broken JSON, a mode switch
  // whose tags differ in case, and a complete replace block followed by one that is cut short.
  const std::vector<std::string> messages = {
      "No edits here.",
      "Done.\n<tool_call>{\"arguments\":{\"new_content\":\"# New\\n\"}}</tool_call>",
      "<tool_call>{not json}</tool_call>",
      "<SWITCH_MODE>planning</switch_mode>",
      "Sure.\n<<<<\nold\n====\nnew\n>>>>\nand <<<<\nhalf",
  };
  // Every message goes through all four functions, so each parser also meets text meant for
  // another. The expected values come from the core functions themselves, so the loop proves that
  // the header passes things through unchanged, not that the parsing is right. The fixed values
  // after the loop pin two of the results.
  for (const auto& m : messages) {
    EXPECT_EQ(result_of([&](CallStatus* s) { return wrenfold_core_fn_func_parse_tool_call_block(buffer_of(m), s); }),
              wire(edit::parse_tool_call_block(m), ffi::codec::write_EditApplication))
        << m;
    EXPECT_EQ(result_of([&](CallStatus* s) { return wrenfold_core_fn_func_parse_mode_switch_block(buffer_of(m), s); }),
              edit::parse_mode_switch_block(m));
    EXPECT_EQ(result_of([&](CallStatus* s) {
                return wrenfold_core_fn_func_display_text_for_assistant_message(buffer_of(m), s);
              }),
              edit::display_text_for_assistant_message(m));
    // Two string arguments of the same type would lift just as well if they were swapped, and only
    // the result would show it. The document contains the word "old", which the block in the last
    // message looks for.
    EXPECT_EQ(result_of([&](CallStatus* s) {
                return wrenfold_core_fn_func_apply_search_replace_blocks(buffer_of("keep old text"), buffer_of(m), s);
              }),
              wire(edit::apply_search_replace_blocks("keep old text", m), ffi::codec::write_EditApplication));
  }
  // The tool call's text, then was_applied.
  EXPECT_EQ(result_of([&](CallStatus* s) { return wrenfold_core_fn_func_parse_tool_call_block(buffer_of(messages[1]), s); }),
            wire(edit::EditApplication{"# New\n", true}, ffi::codec::write_EditApplication));
  // The message says "planning" between tags of mixed case, and the mode comes back in upper case.
  EXPECT_EQ(result_of([&](CallStatus* s) { return wrenfold_core_fn_func_parse_mode_switch_block(buffer_of(messages[3]), s); }),
            "PLANNING");
}

TEST(FfiPageCallsTest, PageBuildersTakeEveryOptionInOrder) {
  // The four colours and the other strings all differ, so an option lifted into the wrong field
  // changes the page. The text holds a closing script tag, and the size has a fraction that an
  // integer would lose.
  const editor_shell::EditorOptions editor{"# Note </script>", 15.5, {true, "#101010", "#202020", "#303030", "#404040"},
                                           "wren-asset://editor/", "window.bridge = 1;"};
  EXPECT_EQ(result_of([&](CallStatus* s) {
              return wrenfold_core_fn_func_build_editor_html(lowered(editor, write_editor_options), s);
            }),
            editor_shell::build_editor_html(editor));

  // Document is the mode written as 2, so this case would fail if the front end's numbering and
  // the core's drifted apart.
  const preview::PreviewOptions page{"<p>Body</p>", 18, false, preview::PreviewScrollMode::Document,
                                     "wren-asset://preview/", "window.preview = 1;", "p { color: red; }"};
  EXPECT_EQ(result_of([&](CallStatus* s) {
              return wrenfold_core_fn_func_build_preview_html(lowered(page, write_preview_options), s);
            }),
            preview::build_preview_html(page));

  // The dereference relies on a built-in theme with exactly this name. The same theme then serves
  // the merge page and both colour functions.
  const auto dark = *theme::builtin_theme("Dark");
  const merge_shell::MergeOptions merge{merge3::MergeSession{"base\n", "mine\n", "disk\n", "ab12", {}, "mine\n", 1}, 13,
                                        dark, "wren-asset://merge/", "window.merge = 1;"};
  EXPECT_EQ(result_of([&](CallStatus* s) {
              return wrenfold_core_fn_func_build_merge_html(lowered(merge, write_merge_options), s);
            }),
            merge_shell::build_merge_html(merge));

  EXPECT_EQ(result_of([&](CallStatus* s) {
              return wrenfold_core_fn_func_diff_theme_colors(lowered(dark, ffi::codec::write_ThemeTokens), s);
            }),
            wire(diff_shell::diff_theme_colors(dark), ffi::codec::write_DiffThemeColors));
  EXPECT_EQ(result_of([&](CallStatus* s) {
              return wrenfold_core_fn_func_merge_theme_colors(lowered(dark, ffi::codec::write_ThemeTokens), s);
            }),
            wire(merge_shell::merge_theme_colors(dark), ffi::codec::write_MergeThemeColors));

  // The first four letters of "short" are read as a string length of more than 1.9 billion, with
  // one byte left, so the lift fails. The check covers just the start of the text, up to the
  // argument's name, and leaves the reason after it open.
  EXPECT_EQ(conversion_failure([&](CallStatus* s) { return wrenfold_core_fn_func_build_editor_html(buffer_of("short"), s); })
                .rfind("Failed to convert arg 'options':\n", 0),
            0u);
}

TEST(FfiPageCallsTest, UpdateScripts) {
  // The expected script is spelled out here instead of being built by the core. A missing text
  // becomes null, which the page can tell from an empty string, and "</" is written as "<\/" so
  // that the text cannot close the script element around it.
  EXPECT_EQ(result_of([&](CallStatus* s) {
              return wrenfold_core_fn_func_build_diff_set_texts_js(lowered_optional(std::nullopt),
                                                                   lowered_optional("b </script>"), s);
            }),
            "if (window.wrenSetTexts) { window.wrenSetTexts(null, \"b <\\/script>\"); }");
  EXPECT_EQ(result_of([&](CallStatus* s) { return wrenfold_core_fn_func_build_diff_font_size_js(13, s); }),
            diff_shell::build_diff_font_size_js(13));
  // Booleans passed directly cross the C interface as a small integer, so 1 here stands against
  // true in the expected call.
  EXPECT_EQ(result_of([&](CallStatus* s) {
              return wrenfold_core_fn_func_build_merge_apply_failed_js(buffer_of("Changed again"), 1, s);
            }),
            merge_shell::build_merge_apply_failed_js("Changed again", true));

  // The two messages differ in role, in the insert flag and in having a body, so mixed-up fields
  // or records would show in the script.
  const std::vector<chat_shell::ChatRenderMessage> chat = {{"m1", chat_history::Role::User, "<p>hi</p>", false},
                                                           {"m2", chat_history::Role::Assistant, "", true}};
  EXPECT_EQ(result_of([&](CallStatus* s) {
              return wrenfold_core_fn_func_build_chat_set_messages_js(
                  lowered(chat, [](ffi::Writer& w, const std::vector<chat_shell::ChatRenderMessage>& v) {
                    // A sequence is a four-byte count followed by the records, each written by the
                    // same function that serves the single message further down.
                    ffi::write_sequence(w, v, write_chat_message);
                  }),
                  1, s);
            }),
            chat_shell::build_chat_set_messages_js(chat, true));
  EXPECT_EQ(result_of([&](CallStatus* s) {
              return wrenfold_core_fn_func_build_chat_update_message_js(lowered(chat[1], write_chat_message), s);
            }),
            chat_shell::build_chat_update_message_js(chat[1]));

  // Only 0 and 1 are booleans, so 2 is refused instead of being taken as true. The error names the
  // second argument, which shows that the text before it was lifted.
  EXPECT_EQ(conversion_failure([&](CallStatus* s) {
              return wrenfold_core_fn_func_build_merge_apply_failed_js(buffer_of("x"), 2, s);
            }),
            "Failed to convert arg 'can_refresh':\nunexpected byte for Boolean");
}

}  // namespace
}  // namespace wren::testing
