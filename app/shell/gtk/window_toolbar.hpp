// The header bar's controls beside the view-mode switcher: the Format menu and the panel and
// publish buttons. Each is bound to a window action, so it is enabled with it, and a control
// disabled for a drawing says why.
#pragma once

#include <gtkmm.h>

#include <memory>
#include <vector>

#include "shell/panel_state.hpp"
#include "shell/toolbar_items.hpp"

namespace wren::app {

class WindowToolbar {
 public:
  explicit WindowToolbar(PanelState& panels);
  ~WindowToolbar();

  Gtk::MenuButton& formatMenu() { return formatMenu_; }
  // The panel and publish buttons, in their order in the header bar.
  const std::vector<std::unique_ptr<Gtk::Button>>& buttons() const { return buttons_; }
  // Re-reads which actions are enabled and which panels are shown.
  void refresh(const Gio::ActionGroup& actions);

 private:
  PanelState& panels_;
  Gtk::MenuButton formatMenu_;
  std::vector<std::unique_ptr<Gtk::Button>> buttons_;
  // What each button says and shows, by its place in buttons_.
  std::vector<ToolbarButton> specs_;
};

}  // namespace wren::app
