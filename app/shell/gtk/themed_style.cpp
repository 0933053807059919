/*
 * Turns the resolved theme into CSS through the caller's rules and reloads one provider at each
 * change. The provider covers the whole display, so the rules' selectors alone decide which
 * widgets they reach.
 */
#include "shell/gtk/themed_style.hpp"

namespace wren::app {

ThemedStyle::ThemedStyle(Gtk::Widget& owner, AppearanceModel& appearance, Rules rules)
    : appearance_(appearance), rules_(std::move(rules)), display_(owner.get_display()) {
  Gtk::StyleContext::add_provider_for_display(display_, style_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  changed_ = appearance_.changed.connect([this] { apply(); });
  apply();
}

ThemedStyle::~ThemedStyle() {
  changed_.disconnect();
  Gtk::StyleContext::remove_provider_for_display(display_, style_);
}

void ThemedStyle::apply() { style_->load_from_data(rules_(appearance_.resolvedTheme())); }

}  // namespace wren::app
