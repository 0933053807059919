/*
 * Lists the feedback action as a row of the action table.
 */
#include "reports/reports_actions.hpp"

namespace wren::app {

std::vector<ActionRow> reportsActionRows() {
  return {
      {"win.send-feedback", "Send Feedback...", "menus/Document/publish"},
  };
}

}  // namespace wren::app
