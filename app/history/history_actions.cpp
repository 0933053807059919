#include "history/history_actions.hpp"

namespace wren::app {

std::vector<ActionRow> historyActionRows() {
  return {
      {"win.toggle-history", "Show Version History", "menus/View/panels", {"<Shift><Control>h"}},
      // Shows the version history, where a version is committed with a message.
      {"win.commit-version", "Commit Version...", "menus/Document/history"},
  };
}

}  // namespace wren::app
