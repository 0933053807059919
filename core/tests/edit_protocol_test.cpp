/*
 * Checks how an assistant's message becomes an edit, a mode change and the text shown in the chat.
 * Each test but the last walks a table of cases through one function and compares the whole
 * result, so a row fixes both what is accepted and what is refused. The same markers pass through
 * two functions: one parses or applies them, the other hides them from the shown text. Mode names
 * come back upper-cased, and the last test checks the upper-casing function by itself.
 */
#include "ai/edit_protocol.hpp"

#include <gtest/gtest.h>

#include "unicode.hpp"

namespace wren::ai::edit_protocol {
namespace {

TEST(EditProtocol, ToolCalls) {
  struct Case {
    std::string message;
    EditApplication expected;
  };
  // The tag is matched in lower case only, new_content has to be a string, and nothing but white
  // space may stand between the JSON and the closing tag. The call's name is not needed, as the
  // second row shows. With two blocks the first one wins. A refused message gives a default
  // EditApplication.
  for (const auto& c : std::vector<Case>{
           {R"(Sure. <tool_call>{"name":"edit","arguments":{"new_content":"Hello"}}</tool_call>)",
            {"Hello", true}},
           {"<tool_call>\n  {\"arguments\":{\"new_content\":\"a\\nb \\u00e9\"}}  \n</tool_call>",
            {"a\nb \u00e9", true}},
           {R"(<TOOL_CALL>{"arguments":{"new_content":"Hello"}}</TOOL_CALL>)", {}},
           {R"(<tool_call>{"arguments":{"new_content":"Hello"}} trailing</tool_call>)", {}},
           {R"(<tool_call>{"arguments":{"new_content":5}}</tool_call>)", {}},
           {R"(<tool_call>{"arguments":{"new_content":null}}</tool_call>)", {}},
           {R"(<tool_call>{"arguments":"new_content"}</tool_call>)", {}},
           {R"(<tool_call>["arguments"]</tool_call>)", {}},
           {R"(<tool_call>{"arguments":{"new_content":"unterminated"}})", {}},
           {R"(<tool_call>{"arguments":{"new_content":"first"}}</tool_call>)"
            R"(<tool_call>{"arguments":{"new_content":"second"}}</tool_call>)",
            {"first", true}},
       }) {
    EXPECT_EQ(parse_tool_call_block(c.message), c.expected) << c.message;
  }
}

TEST(EditProtocol, ModeSwitches) {
  struct Case {
    std::string message, mode;
  };
  // Tags match in any case here, unlike the tool call's. White space around the name is trimmed,
  // line breaks included, but a break inside the name refuses it.
  for (const auto& c : std::vector<Case>{
           {"<Switch_Mode>  planning </SWITCH_MODE>", "PLANNING"},
           {"ok <switch_mode>execution</switch_mode> then", "EXECUTION"},
           {"<switch_mode>plan\nning</switch_mode>", ""},
           {"<switch_mode>\n planning \n</switch_mode>", "PLANNING"},
           {"<switch_mode></switch_mode>", ""},
           {"<switch_mode>stra\u00dfe</switch_mode>", "STRASSE"},
           // "İ" lower-cases to two characters, so the lowered text no longer lines up.
           {"\u0130 <switch_mode>planning</switch_mode>", ""},
           {"<sw\u0130tch_mode>planning</switch_mode>", ""},
           {"<switch_mode>planning", ""},
       }) {
    EXPECT_EQ(parse_mode_switch_block(c.message), c.mode) << c.message;
  }
}

TEST(EditProtocol, SearchReplaceBlocks) {
  struct Case {
    std::string text, message;
    EditApplication expected;
  };
  // Blocks apply in order, each to the result of the one before: "one two" becomes "1 two", the
  // block for "nothing" is passed over, and "1 two" becomes "done". One match is enough for true.
  // Only the first occurrence is replaced, and CRLF turns into LF even when nothing matches. An
  // empty search fills a blank text or adds a line at its end. The "def f()" row matches although
  // its search lacks the indentation.
  for (const auto& c : std::vector<Case>{
           {"a foo b foo", "Prose first.\n<<<<\nfoo\n====\nbar\n>>>>", {"a bar b foo", true}},
           {"x\r\ny\r\n", "<<<<\nnothing\n====\nz\n>>>>", {"x\ny\n", false}},
           {"x\r\ny", "<<<<\nx\ny\n====\nz\n>>>>", {"z", true}},
           {"keep", "<<<<\nkeep\n>>>>\n====\nz", {"keep", false}},
           {"keep", "<<<<\nkeep\nz\n>>>>", {"keep", false}},
           {"one two", "<<<< one ==== 1 >>>> <<<< nothing ==== 2 >>>> <<<< 1 two ==== done >>>>",
            {"done", true}},
           {"", "<<<<\n====\nNew\n>>>>", {"New", true}},
           {" \n\t", "<<<<\n====\nNew\n>>>>", {"New", true}},
           {"Title", "<<<<\n====\nBody\n>>>>", {"Title\nBody", true}},
           {"  - item\n", "<<<<\n- item\n====\n- thing\n>>>>", {"  - thing\n", true}},
           {"def f():\n    return 1\n", "<<<<\ndef f():\nreturn 1\n====\ndef f():\n    return 2\n>>>>",
            {"def f():\n    return 2\n", true}},
           {"a\nb", "<<<<\na\nb\nc\n====\nx\n>>>>", {"a\nb", false}},
           {"abc", "<<<<\nb\n====\nB\n>>>> ignored >>>> text", {"aBc", true}},
           {"abc", "no markers here", {"abc", false}},
       }) {
    EXPECT_EQ(apply_search_replace_blocks(c.text, c.message), c.expected) << c.message;
  }
}

TEST(EditProtocol, DisplayText) {
  struct Case {
    std::string message, shown;
  };
  // An unclosed edit block or tool call is hidden from its opening marker on, as happens while a
  // message is still arriving, but an unclosed mode switch stays visible.
  for (const auto& c : std::vector<Case>{
           {"Done.\n<<<<\nfoo\n====\nbar\n>>>>", "Done."},
           {"<<<<\nfoo\n====\nbar\n>>>>", "*(Applied changes)*"},
           {"Working on it\n<<<<\nfoo\n====\nba", "Working on it\n\n*(Applying changes...)*"},
           {"Working\n<<<<\nfoo", "Working\n\n*(Applying changes...)*"},
           {R"(<tool_call>{"arguments":{"new_content":"x"}}</tool_call>)", ""},
           {"Here: <TOOL_CALL>{\"arguments\":", "Here:"},
           {"Before <switch_mode>PLANNING</switch_mode> after", "Before  after"},
           {"Still <switch_mode>PLANN", "Still <switch_mode>PLANN"},
           {"a >>>> b ==== c", "a >>>> b ==== c"},
           {"  plain prose  ", "plain prose"},
       }) {
    EXPECT_EQ(display_text_for_assistant_message(c.message), c.shown) << c.message;
  }
}

TEST(Unicode, UpperCasing) {
  EXPECT_EQ(unicode::upper("stra\u00dfe"), "STRASSE");
  EXPECT_EQ(unicode::upper("planning"), "PLANNING");
  // Dotless and dotted i share one capital, so the two cannot be told apart afterwards.
  EXPECT_EQ(unicode::upper("\u0131i"), "II");
  EXPECT_EQ(unicode::upper(""), "");
  // The byte 0xFF cannot occur in UTF-8; it comes out as the replacement character U+FFFD, three
  // bytes long.
  EXPECT_EQ(unicode::upper("a\xff"), "A\xEF\xBF\xBD");
}

}  // namespace
}  // namespace wren::ai::edit_protocol
