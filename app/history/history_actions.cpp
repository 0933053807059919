#include "history/history_actions.hpp"

namespace wren::app {

std::vector<ActionRow> historyActionRows() {
  return {
      {"win.toggle-history", "Show Version History", "view.panels", {"<Shift><Control>h"}},
  };
}

}  // namespace wren::app
