// The history of one window: its version models (the note's and the workspace's), the timeline
// panel, built anew each time it is shown, and the key that shows and hides it.
#pragma once

#include <memory>
#include <utility>

#include "document/gtk/window_context.hpp"
#include "history/version_history_model.hpp"
#include "shell/gtk/wrenfold_application.hpp"

namespace wren::app {

// The note's and the workspace's version models are the window's parts; a commit first takes the
// editor page's text. The General tab shows the process's orphaned histories.
void installHistory(WindowContext& window);
// The app's part: the model of the histories whose notes are gone, which every window's settings show.
void installAppHistory(AppContext& context);

}  // namespace wren::app
