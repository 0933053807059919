/*
 * Supplies the single "Publish" action row, bound to Shift+Control+P and marked with
 * ActionNeeds::markdown.
 */
#include "publishing/publishing_actions.hpp"

namespace wren::app {

std::vector<ActionRow> publishingActionRows() {
  return {
      {"win.publish", "Publish", "menus/Document/publish", {"<Shift><Control>p"}, "", "", "", ActionNeeds::markdown},
  };
}

}  // namespace wren::app
