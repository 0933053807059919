#include "assistant/assistant_actions.hpp"

namespace wren::app {

std::vector<ActionRow> assistantActionRows() {
  return {
      {"win.toggle-assistant", "Show AI Assistant", "view.panels", {"<Shift><Control>a"}},
      {"win.new-chat", "New Chat", "assistant"},
      {"win.stop-answer", "Stop Answer", "assistant"},
  };
}

}  // namespace wren::app
