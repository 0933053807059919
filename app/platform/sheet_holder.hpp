// A model's modal sheet over a window: made when the model asks for it, and on closing hidden at
// once but freed only after the handler that closed it (often a button of the sheet) has returned.
#pragma once

#include <gtkmm.h>

#include <memory>

namespace wren::app {

class SheetHolder {
 public:
  SheetHolder() = default;
  ~SheetHolder();
  SheetHolder(const SheetHolder&) = delete;
  SheetHolder& operator=(const SheetHolder&) = delete;

  // A new, empty modal window transient for `parent`; the sheet already open is closed first.
  Gtk::Window& open(Gtk::Window& parent, const char* name, const char* title, int width, int height);
  void close();
  Gtk::Window* get() const { return sheet_.get(); }
  explicit operator bool() const { return sheet_ != nullptr; }

 private:
  std::unique_ptr<Gtk::Window> sheet_;
  std::unique_ptr<Gtk::Window> retired_;
  sigc::connection release_;
};

}  // namespace wren::app
