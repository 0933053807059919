/*
 * Builds the command table afresh on each call; Back and Forward each have two shortcuts, a
 * bracket key with Control and an arrow with Alt.
 */
#include "sidebar/sidebar_actions.hpp"

namespace wren::app {

std::vector<ActionRow> sidebarActionRows() {
  return {
      {"win.todays-note", "Today's Note", "file.new", {"<Shift><Control>t"}},
      {"win.toggle-workspace", "Show Workspace Explorer", "menus/View/explorer", {"<Shift><Control>e"}},
      {"win.go-back", "Back", "menus/Navigation/history", {"<Control>bracketleft", "<Alt>Left"}},
      {"win.go-forward", "Forward", "menus/Navigation/history", {"<Control>bracketright", "<Alt>Right"}},
  };
}

}  // namespace wren::app
