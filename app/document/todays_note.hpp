// Opens today's note of a window's workspace, which the core creates from the template when it
// is missing (never over a note made meanwhile), then switches the window to it.
#pragma once

#include "document/daily_note_dates.hpp"
#include "document/editor_view_model.hpp"

namespace wren::app {

// A window without a workspace folder (a lone file's folder does not count) is told to open one.
void openTodaysNote(EditorViewModel& window, const DailyNoteDates& today);

}  // namespace wren::app
