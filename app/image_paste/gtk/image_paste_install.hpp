// Images pasted (Ctrl+V, Ctrl+Shift+V, Shift+Insert) or dropped onto a window's editor: the
// clipboard's image bytes, or a dropped image file's, go to the window's image paste; its link
// goes into the editor. A clipboard that offers an image is pasted as that image, also when it
// holds text beside it; one without an image is the editor's own paste.
#pragma once

#include <memory>

#include "image_paste/image_paste_model.hpp"
#include "document/gtk/window_context.hpp"

namespace wren::app {

// The paste is the window's part; the editor page's own pastes of an image reach it too.
void installImagePaste(WindowContext& window);

}  // namespace wren::app
