// A model's modal sheet over a window: made when the model asks for it, and on closing hidden and
// let go of by its window at once, but freed only after the handler that closed it (often a button
// of the sheet) has returned.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace wren::app {

class SheetHolder {
 public:
  SheetHolder() = default;
  ~SheetHolder();
  SheetHolder(const SheetHolder&) = delete;
  SheetHolder& operator=(const SheetHolder&) = delete;

  // A new, empty modal window transient for `parent`, closed by Escape and Ctrl+W; the sheet
  // already open is closed first.
  Gtk::Window& open(Gtk::Window& parent, const char* name, const char* title, int width, int height);
  // The same, of a fixed size, which the window's close button leaves only through `dismiss` and
  // the Escape key through `escape` (`dismiss` when none is given), Ctrl+W as the button; the sheet closes when its
  // model says so.
  Gtk::Window& openDismissable(Gtk::Window& parent, const char* name, const char* title, int width, int height,
                               std::function<void()> dismiss, std::function<void()> escape = {});
  void close();
  // Opens the sheet through `build` (which calls open) or closes it, as `wanted` says; whether it
  // is shown now.
  bool keepShown(bool wanted, const std::function<void()>& build);
  Gtk::Window* get() const { return sheet_.get(); }
  explicit operator bool() const { return sheet_ != nullptr; }

 private:
  Gtk::Window& create(Gtk::Window& parent, const char* name, const char* title, int width, int height);
  void presentOverParent();

  std::unique_ptr<Gtk::Window> sheet_;
  // Closed sheets waiting to be freed (more than one when sheets close again before the idle).
  std::vector<std::unique_ptr<Gtk::Window>> retired_;
  sigc::connection release_, parentMapped_;
};

// A wrapping, leading-aligned line of a sheet's text, with a style class when one is given.
Gtk::Label* sheetLine(const std::string& text, const char* cssClass = nullptr);

}  // namespace wren::app
