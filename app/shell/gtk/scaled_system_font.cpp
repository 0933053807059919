#include "shell/gtk/scaled_system_font.hpp"

#include <fmt/core.h>

namespace wren::app {

namespace {

constexpr const char* kScaledFontKey = "wren-scaled-system-font";

// GNOME has no rounded system face: that design keeps the system font.
const char* familyFor(FontDesign design) {
  switch (design) {
    case FontDesign::monospaced: return "font-family: monospace; ";
    case FontDesign::serif: return "font-family: serif; ";
    case FontDesign::standard:
    case FontDesign::rounded: break;
  }
  return "";
}

}  // namespace

void applyScaledSystemFont(Gtk::Widget& widget, double size, Pango::Weight weight, FontDesign design) {
  auto context = widget.get_style_context();
  if (auto* old = static_cast<GtkCssProvider*>(g_object_get_data(G_OBJECT(widget.gobj()), kScaledFontKey))) {
    gtk_style_context_remove_provider(context->gobj(), GTK_STYLE_PROVIDER(old));
  }
  // GTK scales a font size given in points with the text scaling, as it does body text, and
  // keeps one given in pixels: the size is written in points of the default 96 dots per inch.
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data(fmt::format("* {{ font-size: {}pt; font-weight: {}; {}}}", size * 72.0 / 96.0,
                                       static_cast<int>(weight), familyFor(design)));
  context->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_set_data_full(G_OBJECT(widget.gobj()), kScaledFontKey, g_object_ref(provider->gobj()), g_object_unref);
}

}  // namespace wren::app
