// How the web processes run the pages' scripts: set in the environment they inherit, so it must
// come first in main, before any page or thread starts; kept from the programs the app opens.
#pragma once

#include <gio/gio.h>

namespace wren::app {

// Each page runs a large script once at start (the code editor's, about 4 MB) and short handlers
// after. The script engine would compile start-up code that never runs again to machine code, and
// keep it, about 10 MB a page: code is compiled only once it has run many times. A value already
// in the environment is kept.
void tunePageScriptEngine();

// A launch context for a program the app opens (a link's browser), which does not inherit that
// tuning. The caller unrefs it.
GAppLaunchContext* launchContextWithoutPageTuning();

}  // namespace wren::app
