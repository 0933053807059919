// Adds the assistant to a window: its model, its panel at the trailing side (made anew each time
// the panel is shown; the conversation lives in the model), and the commands to show the panel,
// start a new chat and stop the running answer.
#pragma once

#include <memory>

#include "assistant/ai_assistant_model.hpp"
#include "document/editor_view_model.hpp"
#include "shell/gtk/window_context.hpp"

namespace wren::app {

std::shared_ptr<AiAssistantModel> installAssistant(WindowContext& window, const std::shared_ptr<EditorViewModel>& document,
                                                   AppModel& app, MainQueue& main, WorkerQueue& workers);

}  // namespace wren::app
