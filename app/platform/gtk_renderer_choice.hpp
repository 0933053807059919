// Which renderer GTK draws the windows with.
#pragma once

namespace wren::app {

// On a software rasterizer (Mesa's llvmpipe and kin, as in a VM or under Xvfb) GTK's GL renderer
// draws on the CPU anyway, yet costs about 0.5 s at start-up and 150 MB for three windows; there
// the cairo renderer is chosen instead. A GSK_RENDERER the user set is left alone. Call it after
// GTK has opened the display and before the first window is shown.
void preferCairoOnSoftwareGl();

}  // namespace wren::app
