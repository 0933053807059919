// GUI tests through the X server the way a user meets the window: pointer clicks sent with
// xdotool, screenshots taken with ImageMagick's import, read back pixel by pixel, and the
// properties a window and its window manager agree on, read with Xlib.
#pragma once

#include <gdk/x11/gdkx.h>
#include <gtkmm.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "gtk_support.hpp"

namespace wren::app::testing {

inline Window xidOf(GtkWindow* window) {
  return gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(window)));
}

inline std::string windowXid(Gtk::Window& window) { return std::to_string(xidOf(window.gobj())); }

// The X display GTK talks to: properties read here see what the window manager was told.
inline Display* xDisplay() { return gdk_x11_display_get_xdisplay(gdk_display_get_default()); }

// A 32-bit property of `window` (CARDINAL, WINDOW, ATOM or a hint structure), as longs; empty when
// the window does not carry it.
inline std::vector<long> xProperty(Window window, const char* name) {
  Display* display = xDisplay();
  XSync(display, False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<long> values;
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 64, False, AnyPropertyType, &type,
                         &format, &count, &after, &data) == 0 &&
      data && format == 32) {
    const auto* longs = reinterpret_cast<const long*>(data);
    values.assign(longs, longs + count);
  }
  if (data) XFree(data);
  return values;
}

// The window `window` is transient for (WM_TRANSIENT_FOR), 0 when none.
inline Window xTransientFor(Window window) {
  Window parent = 0;
  XSync(xDisplay(), False);
  return XGetTransientForHint(xDisplay(), window, &parent) ? parent : 0;
}

// The managed windows from bottom to top, as the window manager stacks them.
inline std::vector<long> xStacking() {
  return xProperty(DefaultRootWindow(xDisplay()), "_NET_CLIENT_LIST_STACKING");
}

// Where a point of `widget` lies in its window's X surface.
inline std::optional<std::pair<int, int>> surfacePoint(Gtk::Widget& widget, double x, double y) {
  GtkNative* native = gtk_widget_get_native(widget.gobj());
  graphene_point_t in = GRAPHENE_POINT_INIT(static_cast<float>(x), static_cast<float>(y)), out;
  if (!native || !gtk_widget_compute_point(widget.gobj(), GTK_WIDGET(native), &in, &out)) return std::nullopt;
  double dx = 0, dy = 0;
  gtk_native_get_surface_transform(native, &dx, &dy);
  return std::pair<int, int>{static_cast<int>(out.x + dx), static_cast<int>(out.y + dy)};
}

inline bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

inline bool clickAt(Gtk::Window& window, int x, int y) {
  return run("xdotool mousemove --sync --window " + windowXid(window) + " " + std::to_string(x) + " " +
             std::to_string(y) + " click 1");
}

struct Rgb {
  int r = 0, g = 0, b = 0;
  bool near(const Rgb& other, int tolerance = 6) const {
    return std::abs(r - other.r) <= tolerance && std::abs(g - other.g) <= tolerance &&
           std::abs(b - other.b) <= tolerance;
  }
  static Rgb fromHex(const std::string& hex) {
    const unsigned value = std::stoul(hex.substr(1, 6), nullptr, 16);
    return {int(value >> 16 & 0xff), int(value >> 8 & 0xff), int(value & 0xff)};
  }
};

class Screenshot {
 public:
  // The window as the X server shows it, also kept as a PNG at `path`. The capture blocks the
  // main loop, and a loaded machine makes it slow: polled shots give the window's frames their
  // turns of the loop first, or it is never drawn between them.
  static std::optional<Screenshot> take(Gtk::Window& window, const std::string& path) {
    spinFor(std::chrono::milliseconds(100));
    if (!run("import -window " + windowXid(window) + " png:'" + path + "' 2>/dev/null")) return std::nullopt;
    GdkTexture* texture = gdk_texture_new_from_filename(path.c_str(), nullptr);
    if (!texture) return std::nullopt;
    Screenshot shot;
    shot.width_ = gdk_texture_get_width(texture);
    shot.height_ = gdk_texture_get_height(texture);
    shot.pixels_.resize(static_cast<size_t>(shot.width_) * shot.height_ * 4);
    gdk_texture_download(texture, shot.pixels_.data(), static_cast<size_t>(shot.width_) * 4);
    g_object_unref(texture);
    return shot;
  }

  Rgb at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {-255, -255, -255};
    // Cairo's ARGB32 in memory order: blue, green, red, alpha.
    const uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
    return {p[2], p[1], p[0]};
  }
  // How many pixels of the rectangle are far from `background`.
  int inkIn(int x0, int y0, int x1, int y1, const Rgb& background) const {
    int ink = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (!at(x, y).near(background, 60)) ++ink;
    return ink;
  }
  bool contains(int x0, int y0, int x1, int y1, const Rgb& colour) const {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (at(x, y).near(colour, 3)) return true;
    return false;
  }

 private:
  int width_ = 0, height_ = 0;
  std::vector<uint8_t> pixels_;
};

// Where screenshot tests keep their pictures: "screenshots" beside the test's executable.
inline std::filesystem::path screenshotFolder() {
  const auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "screenshots";
  std::filesystem::create_directories(folder);
  return folder;
}

inline bool looksDark(const Rgb& c) { return c.r + c.g + c.b < 3 * 100; }

// "rgb(40, 42, 54)" as a page reports a computed colour.
inline std::optional<Rgb> cssRgb(const std::string& text) {
  Rgb rgb;
  if (std::sscanf(text.c_str(), "rgb(%d, %d, %d)", &rgb.r, &rgb.g, &rgb.b) != 3) return std::nullopt;
  return rgb;
}

}  // namespace wren::app::testing
