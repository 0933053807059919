// The constructs an assistant reply uses to change the open document: a tool call holding the
// whole new text, a mode switch, and search/replace blocks. Pure functions; none fails.
#pragma once

#include <string>
#include <string_view>

namespace wren::ai::edit_protocol {

struct EditApplication {
  std::string new_text;
  bool was_applied = false;  // when false the caller keeps its document, whatever new_text holds

  bool operator==(const EditApplication&) const = default;
};

// `<tool_call>{"arguments":{"new_content":"..."}}</tool_call>`, tags in lower case only.
EditApplication parse_tool_call_block(std::string_view message_content);
// The upper-cased name inside `<switch_mode>...</switch_mode>` (tags in any case), or "".
std::string parse_mode_switch_block(std::string_view message_content);
// Applies every `<<<<` search `====` replacement `>>>>` block in order; line ends become LF.
EditApplication apply_search_replace_blocks(std::string_view text,
                                            std::string_view message_content);
// The reply as the transcript shows it: blocks and tool calls hidden, progress placeholders.
std::string display_text_for_assistant_message(std::string_view message_content);

}  // namespace wren::ai::edit_protocol
