// The app's own icon: compiled into the program and added to the display's icon theme, so the
// About window and the window list show it without anything installed on the system.
#pragma once

namespace wren::app {

// Safe to call more than once; needs the default display.
void installAppIcon();

}  // namespace wren::app
