// Adds the assistant to a window: its model, its panel at the trailing side (made anew each time
// the panel is shown; the conversation lives in the model), and the commands to show the panel,
// start a new chat and stop the running answer.
#pragma once

#include <memory>

#include "assistant/ai_assistant_model.hpp"
#include "document/gtk/window_context.hpp"
#include "shell/gtk/wrenfold_application.hpp"

namespace wren::app {

// The model is the window's part; the settings get its tab.
void installAssistant(WindowContext& window);
// The AI key, the app's part: one for every window.
void installAppAssistant(AppContext& context);

}  // namespace wren::app
