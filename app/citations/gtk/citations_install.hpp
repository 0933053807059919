// The citations' part of a window: its preview follows the app's library, and the General tab
// gets the Citations section over it. The library is the app's part.
#pragma once

#include "document/gtk/window_context.hpp"
#include "shell/gtk/wrenfold_application.hpp"

namespace wren::app {

void installCitations(WindowContext& window);
// After the settings' install.
void installAppCitations(AppContext& context);

}  // namespace wren::app
