// The history of one window: its version model and the timeline panel, built anew each time the
// panel is shown.
#pragma once

#include <memory>

#include "history/version_history_model.hpp"
#include "shell/gtk/window_context.hpp"

namespace wren::app {

std::shared_ptr<VersionHistoryModel> installHistory(WindowContext& window, const std::shared_ptr<EditorViewModel>& document,
                                                    WorkerQueue& workers, MainQueue& main);

}  // namespace wren::app
