#include "shell/shell_actions.hpp"

namespace wren::app {

std::vector<ActionRow> shellActionRows() {
  return {
      {"app.new-window", "New Window", "file.new", {"<Shift><Control>n"}},
      {"win.view-mode", "Editor", "view.mode", {"<Control>1"}, "s", "'editor'", "'editor'"},
      {"win.view-mode", "Preview", "view.mode", {"<Control>2"}, "s", "'preview'", "'editor'"},
      {"win.view-mode", "Split", "view.mode", {"<Control>3"}, "s", "'split'", "'editor'"},
      {"app.quit", "Quit", "app.quit", {"<Control>q"}},
  };
}

std::string viewModeTarget(int viewMode) {
  if (viewMode == PanelState::split) return "split";
  if (viewMode == PanelState::previewOnly) return "preview";
  return "editor";
}

std::optional<int> viewModeFromTarget(const std::string& target) {
  if (target == "editor") return PanelState::editorOnly;
  if (target == "split") return PanelState::split;
  if (target == "preview") return PanelState::previewOnly;
  return std::nullopt;
}

}  // namespace wren::app
