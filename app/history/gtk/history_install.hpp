// The history of one window: its version models (the note's and the workspace's), the timeline
// panel, built anew each time it is shown, and the key that shows and hides it.
#pragma once

#include <memory>
#include <utility>

#include "document/leave_document.hpp"
#include "history/version_history_model.hpp"
#include "shell/gtk/window_context.hpp"

namespace wren::app {

class AppModel;

class WorkspaceHistoryModel;

// The note's and the workspace's version models; a commit first takes the editor page's text
// through `takeEditorText`.
std::pair<std::shared_ptr<VersionHistoryModel>, std::shared_ptr<WorkspaceHistoryModel>> installHistory(
    WindowContext& window, const std::shared_ptr<EditorViewModel>& document, AppModel& app, WorkerQueue& workers,
    MainQueue& main, TakeEditorText takeEditorText);

}  // namespace wren::app
