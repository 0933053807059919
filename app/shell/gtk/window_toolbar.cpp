/*
 * Builds the format menu and the toolbar buttons from tables and ties them to window actions by
 * name. GTK runs the actions; refresh only brings tooltips, the accent mark and the format menu's
 * sensitivity up to date. Nothing here listens for changes, so refresh has to be called after an
 * action or a shown panel changes.
 */
#include "shell/gtk/window_toolbar.hpp"

#include <tuple>

namespace wren::app {

namespace {

constexpr const char* kFormatTooltip = "Format";

Glib::RefPtr<Gio::Menu> formatMenuModel() {
  auto menu = Gio::Menu::create();
  for (const auto& section : formatMenuSections()) {
    auto items = Gio::Menu::create();
    for (const auto& entry : section) {
      auto item = Gio::MenuItem::create(entry.title, "");
      // The entries share one action and differ in the target, a pair of strings put before and
      // after the text.
      item->set_action_and_target(
          "win.format", Glib::Variant<std::tuple<Glib::ustring, Glib::ustring>>::create({entry.prefix, entry.suffix}));
      if (!entry.iconName.empty()) item->set_icon(Gio::ThemedIcon::create(entry.iconName));
      items->append_item(item);
    }
    menu->append_section(items);
  }
  return menu;
}

// "win.format" is looked up as "format"; a name without a dot stays whole, since npos + 1 wraps to
// 0. An action the group lacks counts as enabled, so the usual tooltip stays.
bool enabledIn(const Gio::ActionGroup& actions, const std::string& action) {
  // The group knows the action without its "win." prefix.
  const std::string name = action.substr(action.find('.') + 1);
  return !actions.has_action(name) || actions.get_action_enabled(name);
}

}  // namespace

WindowToolbar::WindowToolbar(PanelState& panels) : panels_(panels) {
  formatMenu_.set_name("formatMenu");
  formatMenu_.set_icon_name("format-text-rich-symbolic");
  formatMenu_.set_tooltip_text(kFormatTooltip);
  formatMenu_.set_menu_model(formatMenuModel());
  gtk_accessible_update_property(GTK_ACCESSIBLE(formatMenu_.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, "Format",
                                 GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, "Opens the text formatting menu", -1);

  // Kept beside buttons_ in the same order: refresh pairs the two by index.
  specs_ = toolbarButtons();
  for (const auto& spec : specs_) {
    auto button = std::make_unique<Gtk::Button>();
    button->set_name(spec.name);
    button->set_icon_name(spec.iconName);
    button->set_tooltip_text(spec.tooltip);
    // An icon alone gives a screen reader no text to speak; -1 ends the property list.
    gtk_accessible_update_property(GTK_ACCESSIBLE(button->gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, spec.label.c_str(), -1);
    gtk_actionable_set_action_name(GTK_ACTIONABLE(button->gobj()), spec.action.c_str());
    buttons_.push_back(std::move(button));
  }
}

WindowToolbar::~WindowToolbar() = default;

void WindowToolbar::refresh(const Gio::ActionGroup& actions) {
  // The menu button is not actionable itself: it follows the action its items run.
  const bool formatting = enabledIn(actions, "win.format");
  formatMenu_.set_sensitive(formatting);
  formatMenu_.set_tooltip_text(formatting ? kFormatTooltip : kNotForSvgTooltip);
  for (size_t i = 0; i < buttons_.size(); ++i) {
    Gtk::Button& button = *buttons_[i];
    const ToolbarButton& spec = specs_[i];
    // GTK greys the button out with its action, so only the tooltip is changed here.
    button.set_tooltip_text(enabledIn(actions, spec.action) ? spec.tooltip : kNotForSvgTooltip);
    if (spec.pane && panels_.showing(*spec.pane)) {
      button.add_css_class("accent");
    } else {
      button.remove_css_class("accent");
    }
  }
}

}  // namespace wren::app
