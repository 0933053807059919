// The system font at a size given in points of the default text size, in a weight and a design,
// for a widget and what it holds. The size follows the user's text size (GNOME's text scaling)
// in the same proportion as body text: a row set at 13 is drawn at 13 at the default text size.
#pragma once

#include <gtkmm.h>

namespace wren::app {

enum class FontDesign { standard, monospaced, rounded, serif };

// Setting it again replaces what was set before.
void applyScaledSystemFont(Gtk::Widget& widget, double size, Pango::Weight weight = Pango::Weight::NORMAL,
                           FontDesign design = FontDesign::standard);

}  // namespace wren::app
