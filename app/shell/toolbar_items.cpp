/*
 * Supplies the toolbar's contents as plain data, built anew on each call. Formatting items carry
 * the Markdown or HTML text for either side of a selection, and buttons carry the action name to
 * run.
 */
#include "shell/toolbar_items.hpp"

namespace wren::app {

// An empty suffix marks items that only put something in front, such as "# " for a heading, while
// paired markers like "**" have both. An empty icon name means the item has no icon.
std::vector<std::vector<FormatMenuItem>> formatMenuSections() {
  return {
      {{"Bold", "format-text-bold-symbolic", "**", "**"},
       {"Italic", "format-text-italic-symbolic", "*", "*"},
       {"Underline", "format-text-underline-symbolic", "<u>", "</u>"},
       {"Strikethrough", "format-text-strikethrough-symbolic", "~~", "~~"}},
      {{"Heading 1", "", "# ", ""}, {"Heading 2", "", "## ", ""}, {"Heading 3", "", "### ", ""}},
      {{"Bullet List", "view-list-bullet-symbolic", "- ", ""},
       {"Numbered List", "view-list-ordered-symbolic", "1. ", ""},
       {"Blockquote", "", "> ", ""},
       {"Code", "", "`", "`"}},
  };
}

std::vector<ToolbarButton> toolbarButtons() {
  using Pane = PanelState::ActivePane;
  // Publish has no pane because it shows no panel, so no panel flag can colour it.
  return {
      {"rt.toolbar.workspace", "Workspace Explorer", "sidebar-show-symbolic", "Workspace Explorer Sidebar",
       "win.toggle-workspace", Pane::workspace},
      {"rt.toolbar.graph", "Knowledge Graph", "network-workgroup-symbolic", "Zettelkasten Knowledge Graph",
       "win.toggle-graph", Pane::graph},
      {"rt.toolbar.timeline", "Version History", "document-open-recent-symbolic", "Version History Timeline",
       "win.toggle-history", Pane::timeline},
      {"rt.toolbar.assistant", "AI Assistant", "starred-symbolic", "AI Assistant", "win.toggle-assistant",
       Pane::aiAssistant},
      {"rt.toolbar.publish", "Publish", "mail-send-symbolic", "Publish document to Ghost", "win.publish", std::nullopt},
  };
}

}  // namespace wren::app
