#include "history/history_actions.hpp"

namespace wren::app {

std::vector<ActionRow> historyActionRows() {
  return {
      {"win.toggle-history", "Show Version History", "menus/View/panels", {"<Shift><Control>h"}},
  };
}

}  // namespace wren::app
