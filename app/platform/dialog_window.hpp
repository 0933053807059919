// How every dialog, sheet and secondary window stands to the window it belongs to: transient for
// it and modal to it, so the window manager keeps it in front and centres it there, and closed by
// Escape and Ctrl+W as in every GNOME application.
#pragma once

#include <gtk/gtk.h>

namespace wren::app {

// Escape and Ctrl+W ask `window` to close, as its close button does.
void closeOnEscapeAndCtrlW(GtkWindow* window);
// Ctrl+W only, for a window whose Escape means something of its own.
void closeOnCtrlW(GtkWindow* window);

// A window with dialogs of its own: a modal one blocks it and not the app's other windows.
void keepModalityToItself(GtkWindow* window);

// Transient for `parent` and modal to it (to it alone when it keeps its modality to itself), closed by the keys above; destroyed with its parent when
// nothing else owns it (`ownedElsewhere` false).
void attachDialog(GtkWindow* dialog, GtkWindow* parent, bool ownedElsewhere = false);

}  // namespace wren::app
