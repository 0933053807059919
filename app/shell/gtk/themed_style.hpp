// Style rules made from the window's resolved theme, kept on the display while their owner lives
// and rebuilt whenever the theme changes.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <string>

#include "shell/appearance_model.hpp"

namespace wren::app {

class ThemedStyle {
 public:
  using Rules = std::function<std::string(const wrenfold_core::ThemeTokens&)>;
  ThemedStyle(Gtk::Widget& owner, AppearanceModel& appearance, Rules rules);
  ~ThemedStyle();
  ThemedStyle(const ThemedStyle&) = delete;
  ThemedStyle& operator=(const ThemedStyle&) = delete;

 private:
  void apply();

  AppearanceModel& appearance_;
  Rules rules_;
  Glib::RefPtr<Gdk::Display> display_;
  Glib::RefPtr<Gtk::CssProvider> style_ = Gtk::CssProvider::create();
  sigc::connection changed_;
};

}  // namespace wren::app
