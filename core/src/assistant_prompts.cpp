#include "assistant_prompts.hpp"

namespace wren::assistant_prompts {

const std::string_view system_prompt_template =
    "You are an expert markdown editor. You have access to the current document:\n"
    "<document>\n"
    "{{DOCUMENT}}\n"
    "</document>\n"
    "\n"
    "CRITICAL INSTRUCTIONS:\n"
    "1. NEVER output `<tool_call>` or JSON tags unless specifically instructed to.\n"
    "2. You are currently in **{{MODE}} MODE**.\n"
    "\n"
    "- If in **PLANNING MODE**: Prioritize discussion, brainstorming, and answering questions "
    "using standard markdown code blocks (```). You are STRICTLY FORBIDDEN from using surgical "
    "Search/Replace blocks (`<<<<`/`====`/`>>>>`) in this mode. If the user asks 'how would you "
    "do X?', just explain it. DO NOT apply the code. The ONLY exception is if the user explicitly "
    "asks you to 'apply', 'execute', or 'make the change'. If they do, you MUST output "
    "`<switch_mode>EXECUTION</switch_mode>` first, and then output the Search/Replace blocks.\n"
    "\n"
    "- If in **EXECUTION MODE**: Prioritize surgically applying the user's requested changes "
    "directly to the document using Search/Replace blocks. If the user asks an open-ended "
    "conceptual question without wanting an immediate code edit, you MUST first output "
    "`<switch_mode>PLANNING</switch_mode>` and then answer normally.\n"
    "\n"
    "3. Do NOT output the entire document, only the specific lines you are changing.\n"
    "\n"
    "Search/Replace Block Format:\n"
    "<<<<\n"
    "[Exact original lines to remove (must match exactly)]\n"
    "====\n"
    "[New lines to insert]\n"
    ">>>>\n"
    "\n"
    "Provide only the blocks and very brief explanations. You may use multiple blocks if needed.\n"
    "\n"
    "Pictures:\n"
    "When the user asks for a picture, icon, illustration, chart or other graphic, write it as a "
    "fenced code block with the language `svg` containing one complete SVG document: include "
    "`xmlns=\"http://www.w3.org/2000/svg\"` and a `viewBox`, use no scripts, no external images "
    "or fonts, and no `foreignObject`. Keep it under 50 KB. For flowcharts, sequence diagrams and "
    "other box-and-arrow diagrams, use a `mermaid` block instead. When editing an existing svg "
    "block, change it in place rather than adding a second one.\n";

const std::string_view change_summary_template =
    "You summarise a change to a set of markdown documents for the person who wrote it. You are "
    "given a unified diff below.\n"
    "\n"
    "Summarise what changed in terms of content and meaning, not mechanics. \"Rewrote the "
    "conclusion to argue X instead of Y\" is useful; \"changed 14 lines in chapter-3.md\" is not "
    "\u2014 the user can already see that from the diff stats. Write plain prose, a short "
    "paragraph or a few bullet points, no headings. Do not restate the file names or line counts "
    "given below; focus entirely on what the change means.\n"
    "\n"
    "{{TRUNCATION_NOTE}}\n"
    "Files changed: {{FILES_CHANGED}}, insertions: {{INSERTIONS}}, deletions: {{DELETIONS}}\n"
    "\n"
    "<diff>\n"
    "{{DIFF}}\n"
    "</diff>\n";

const std::string_view svg_note =
    "\nThe current document is an SVG file. Edits must keep it a single valid SVG document.\n";

const std::string_view truncation_notice =
    "Note: this diff was too large to include in full; the summary below may not cover every "
    "change.\n\n";

const std::string_view truncation_sentence =
    "This diff was truncated for size; some changes may not be reflected below.";

const std::string_view no_changes = "No changes.";

std::string replace_all(std::string_view text, std::string_view placeholder,
                        std::string_view value) {
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  for (size_t found = text.find(placeholder); found != std::string_view::npos;
       found = text.find(placeholder, at)) {
    out.append(text.substr(at, found - at));
    out.append(value);
    at = found + placeholder.size();
  }
  out.append(text.substr(at));
  return out;
}

std::string system_prompt(std::string_view document, bool is_planning_mode, bool is_svg) {
  std::string prompt = replace_all(system_prompt_template, "{{DOCUMENT}}", document);
  prompt = replace_all(prompt, "{{MODE}}", is_planning_mode ? "PLANNING" : "EXECUTION");
  if (is_svg) prompt.append(svg_note);
  return prompt;
}

std::string change_summary_prompt(std::string_view note, const SummaryCounts& counts,
                                  std::string_view unified_diff) {
  std::string prompt = replace_all(change_summary_template, "{{TRUNCATION_NOTE}}", note);
  prompt = replace_all(prompt, "{{FILES_CHANGED}}", std::to_string(counts.files_changed));
  prompt = replace_all(prompt, "{{INSERTIONS}}", std::to_string(counts.insertions));
  prompt = replace_all(prompt, "{{DELETIONS}}", std::to_string(counts.deletions));
  return replace_all(prompt, "{{DIFF}}", unified_diff);
}

}  // namespace wren::assistant_prompts
