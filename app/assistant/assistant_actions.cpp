/*
 * Builds the table rows for the assistant's three window commands; only the panel toggle carries a
 * keyboard shortcut.
 */
#include "assistant/assistant_actions.hpp"

namespace wren::app {

std::vector<ActionRow> assistantActionRows() {
  return {
      {"win.toggle-assistant", "Show AI Assistant", "menus/View/panels", {"<Shift><Control>a"}},
      {"win.new-chat", "New Chat", "menus/Assistant/chat"},
      {"win.stop-answer", "Stop Answer", "menus/Assistant/chat"},
  };
}

}  // namespace wren::app
