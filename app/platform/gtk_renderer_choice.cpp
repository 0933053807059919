/*
 * Finds out which GL renderer the display offers by making a short-lived context, and sets
 * GSK_RENDERER to cairo when the name is that of a software rasterizer. When there is no display
 * or no usable context, the environment is left unchanged.
 */
#include "platform/gtk_renderer_choice.hpp"

#include <epoxy/gl.h>
#include <gtk/gtk.h>

#include <array>
#include <string>
#include <string_view>

#include "support/logger.hpp"

namespace wren::app {
namespace {

bool isSoftwareRenderer(std::string_view renderer) {
  constexpr std::array<std::string_view, 4> software{"llvmpipe", "softpipe", "swrast", "SWR"};
  for (auto name : software) {
    // A substring is enough, since drivers add details: "llvmpipe (LLVM 15.0, 256 bits)" matches.
    if (renderer.find(name) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

void preferCairoOnSoftwareGl() {
  if (g_getenv("GSK_RENDERER")) return;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return;
  GError* error = nullptr;
  GdkGLContext* context = gdk_display_create_gl_context(display, &error);
  if (!context) {  // no GL at all: GTK draws with cairo on its own
    g_clear_error(&error);
    return;
  }
  std::string renderer;
  if (gdk_gl_context_realize(context, &error)) {
    // glGetString answers only for a current context.
    gdk_gl_context_make_current(context);
    if (const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) renderer = name;
    gdk_gl_context_clear_current();
  }
  g_clear_error(&error);
  g_object_unref(context);
  // If realizing failed, the name is still empty, matches nothing and leaves GTK's own choice.
  if (isSoftwareRenderer(renderer)) {
    // GSK reads the variable when it makes the first window's renderer.
    g_setenv("GSK_RENDERER", "cairo", FALSE);
    Log::editor.info("Software GL (" + renderer + "): drawing windows with cairo");
  }
}

}  // namespace wren::app
