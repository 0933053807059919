#include "sidebar/sidebar_actions.hpp"

namespace wren::app {

std::vector<ActionRow> sidebarActionRows() {
  return {
      {"win.todays-note", "Today's Note", "file.new", {"<Shift><Control>t"}},
      {"win.toggle-workspace", "Show Workspace Explorer", "view.panels", {"<Shift><Control>e"}},
      {"win.go-back", "Back", "go.history", {"<Control>bracketleft", "<Alt>Left"}},
      {"win.go-forward", "Forward", "go.history", {"<Control>bracketright", "<Alt>Right"}},
  };
}

}  // namespace wren::app
