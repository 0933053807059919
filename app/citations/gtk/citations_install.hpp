// The citations' part of a window: the General tab's Citations section over the app's library.
#pragma once

#include "document/gtk/window_context.hpp"

namespace wren::app {

void installCitations(WindowContext& window);

}  // namespace wren::app
