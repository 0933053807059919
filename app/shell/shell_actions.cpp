/*
 * Lists the shell's actions and converts the view mode between its number and its target text. The
 * three view-mode rows share one action and differ by target, so their words must match those in
 * the two converters.
 */
#include "shell/shell_actions.hpp"

namespace wren::app {

std::vector<ActionRow> shellActionRows() {
  // commandEnabled turns rows with this need off while a merge window is open.
  constexpr auto noMerge = ActionNeeds::noMergeWindow;
  return {
      {"app.new-window", "New Window", "file.new", {"<Shift><Control>n"}},
      {"win.view-mode", "Editor", "menus/View/mode", {"<Control>1"}, "s", "'editor'", "'editor'", noMerge},
      {"win.view-mode", "Preview", "menus/View/mode", {"<Control>2"}, "s", "'preview'", "'editor'", noMerge},
      {"win.view-mode", "Split View", "menus/View/mode", {"<Control>3"}, "s", "'split'", "'editor'", noMerge},
      {"win.fullscreen", "Full Screen", "menus/View/screen", {"F11"}},
      {"win.close", "Close Window", "window", {"<Control>w"}},
      // The header bar's primary menu; a key only.
      {"win.show-menu", "Main Menu", "", {"F10"}},
      {"app.settings", "Settings", "app", {"<Control>comma"}},
      {"app.shortcuts", "Keyboard Shortcuts", "app", {"<Control>question"}},
      {"app.about", "About Wrenfold", "app"},
      {"app.quit", "Quit", "app", {"<Control>q"}},
  };
}

// Returns bare text, without the quotes the rows' GVariant targets carry. A mode of 7 becomes
// "editor", which reads back as 0.
std::string viewModeTarget(int viewMode) {
  if (viewMode == PanelState::split) return "split";
  if (viewMode == PanelState::previewOnly) return "preview";
  return "editor";
}

// Matches exactly; an unknown target gives nothing rather than a default mode.
std::optional<int> viewModeFromTarget(const std::string& target) {
  if (target == "editor") return PanelState::editorOnly;
  if (target == "split") return PanelState::split;
  if (target == "preview") return PanelState::previewOnly;
  return std::nullopt;
}

}  // namespace wren::app
