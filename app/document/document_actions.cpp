/*
 * Lists the window's file, format and export actions as table rows, whose order is also the order
 * of the menus built from them. The format rows share the single action win.format and differ in
 * their target, a pair of strings for the two sides of the selection. Format and export rows are
 * marked as needing markdown; the file rows are not.
 */
#include "document/document_actions.hpp"

namespace wren::app {

namespace {

// One Format menu item: wraps the selection in (prefix, suffix), given as GVariant text.
ActionRow formatRow(std::string label, std::string section, std::string target, std::vector<std::string> accels = {}) {
  // The fields are filled by position: "(ss)" declares a pair of strings as the action's
  // parameter, and the target must parse as that type.
  return {"win.format", std::move(label), "menus/Format/" + std::move(section), std::move(accels), "(ss)",
          std::move(target), "", ActionNeeds::markdown};
}

}  // namespace

std::vector<ActionRow> documentActionRows() {
  std::vector<ActionRow> rows = {
      {"win.new", "New", "file.new", {"<Control>n"}},
      {"win.open", "Open...", "file.open", {"<Control>o"}},
      {"win.open-workspace", "Open Workspace...", "file.open", {"<Shift><Control>o"}},
      {"win.open-recent-file", "Open Recent File", "file.open", {}, "s"},
      {"win.open-recent-workspace", "Open Recent Workspace", "file.open", {}, "s"},
      {"win.clear-recent-files"},
      {"win.clear-recent-workspaces"},
      {"win.save", "Save", "file.save", {"<Control>s"}},
      {"win.save-as", "Save As...", "file.save", {"<Shift><Control>s"}},
  };
  // Single quotes delimit the strings inside each target. With "word" selected, Bold gives
  // **word** and Heading 1, whose suffix is empty, gives "# word". The doubled backslash leaves \n
  // in the text for the GVariant parser, which turns it into a line break.
  const std::vector<ActionRow> format = {
      formatRow("Bold", "style", "('**', '**')", {"<Control>b"}),
      formatRow("Italic", "style", "('*', '*')", {"<Control>i"}),
      formatRow("Underline", "style", "('<u>', '</u>')", {"<Control>u"}),
      formatRow("Strikethrough", "style", "('~~', '~~')"),
      formatRow("Heading 1", "heading/Heading/levels", "('# ', '')"),
      formatRow("Heading 2", "heading/Heading/levels", "('## ', '')"),
      formatRow("Heading 3", "heading/Heading/levels", "('### ', '')"),
      formatRow("Unordered List", "lists", "('- ', '')"),
      formatRow("Ordered List", "lists", "('1. ', '')"),
      formatRow("Blockquote", "lists", "('> ', '')"),
      formatRow("Inline Code", "code", "('`', '`')"),
      formatRow("Mermaid Diagram", "insert/Insert/blocks", "('```mermaid\\ngraph TD\\n    A --> B\\n', '\\n```\\n')"),
      formatRow("Math Block", "insert/Insert/blocks", "('$$\\n', '\\n$$')"),
      formatRow("Inline Math", "insert/Insert/blocks", "('$', '$')"),
  };
  rows.insert(rows.end(), format.begin(), format.end());
  // After Format, so the primary menu's Format submenu stands before Document.
  rows.push_back({"win.export-html", "Export HTML\u2026", "menus/Document/export", {}, "", "", "", ActionNeeds::markdown});
  // The empty strings only hold places, so that the markdown need lands in its own field.
  rows.push_back({"win.export-pdf", "Export PDF\u2026", "menus/Document/export", {}, "", "", "", ActionNeeds::markdown});
  return rows;
}

}  // namespace wren::app
