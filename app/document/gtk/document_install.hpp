// The document's part of a window: New, Open, Open Folder, Save, Save As and the format command.
#pragma once

#include "document/editor_view_model.hpp"
#include "pages/gtk/editor_web_view.hpp"
#include "shell/gtk/window_context.hpp"

namespace wren::app {

// `model` and `editor` live as long as the window.
void installDocument(WindowContext& window, EditorViewModel& model, EditorWebView& editor);

}  // namespace wren::app
