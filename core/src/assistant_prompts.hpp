// The texts a session sends with its assistant chats and change summaries, and the fixed
// answers it gives without asking the model.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace wren::assistant_prompts {

// With "{{DOCUMENT}}" and "{{MODE}}".
extern const std::string_view system_prompt_template;
// With "{{TRUNCATION_NOTE}}", "{{FILES_CHANGED}}", "{{INSERTIONS}}", "{{DELETIONS}}", "{{DIFF}}".
extern const std::string_view change_summary_template;
// Appended to the system prompt of an SVG document.
extern const std::string_view svg_note;
// The first token of a summary of a cut diff, shown to the user.
extern const std::string_view truncation_notice;
// What the summary prompt tells the model about a cut diff.
extern const std::string_view truncation_sentence;
extern const std::string_view no_changes;

// The system prompt: the document first, then the mode word (so a "{{MODE}}" in the document
// is filled in too), then the SVG note for an SVG document.
std::string system_prompt(std::string_view document, bool is_planning_mode, bool is_svg);

struct SummaryCounts {
  uint32_t files_changed = 0;
  uint32_t insertions = 0;
  uint32_t deletions = 0;
};

// The summary prompt; the diff goes in last, so placeholder text inside it stays as it is.
std::string change_summary_prompt(std::string_view note, const SummaryCounts& counts,
                                  std::string_view unified_diff);

// Every occurrence of `placeholder` replaced by `value`.
std::string replace_all(std::string_view text, std::string_view placeholder,
                        std::string_view value);

}  // namespace wren::assistant_prompts
