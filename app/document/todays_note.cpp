/*
 * Asks the core session for the daily note of the given date and navigates the window to its path;
 * without a workspace, or when the core throws, it shows an alert instead and the window stays on
 * its current document.
 */
#include "document/todays_note.hpp"

#include "support/error_text.hpp"
#include "support/logger.hpp"

namespace wren::app {

namespace core = wrenfold_core;

void openTodaysNote(EditorViewModel& window, const DailyNoteDates& today) {
  const auto& session = window.session();
  if (!session->getWorkspaceRoot()) {
    window.alert.emit("No Workspace Open", "Open a workspace folder before creating a daily note.");
    return;
  }
  core::DailyNoteResult note;
  try {
    note = session->openOrCreateDailyNote(today.isoDate, today.longDate, today.time);
  } catch (const core::WrenError& error) {
    Log::editor.error(std::string("Failed to open today's note: ") + error.what());
    window.alert.emit("Could Not Open Today's Note", errorSentence(error));
    return;
  }
  window.navigate(note.path);
}

}  // namespace wren::app
