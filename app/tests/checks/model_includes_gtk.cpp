// Compiled with the GTK-free library's flags by the test "app_models_cannot_include_gtk": it must
// fail for want of GTK's headers, or models could start depending on GTK unnoticed.
#include <gtk/gtk.h>

int modelThatIncludesGtk() { return GTK_MAJOR_VERSION; }
