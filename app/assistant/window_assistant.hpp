// The assistant model of one editor window, wired to the core's session and to the window's
// note: the request goes out once the session holds the text on screen, an edit replaces the
// note through the window's one outside-edit road (one undo step), the key is the process's.
#pragma once

#include <memory>

#include "assistant/ai_assistant_model.hpp"
#include "document/editor_view_model.hpp"

namespace wren::app {

std::shared_ptr<AiAssistantModel> makeWindowAssistant(const std::shared_ptr<EditorViewModel>& window, AppModel& app,
                                                      MainQueue& main, WorkerQueue& workers);

}  // namespace wren::app
