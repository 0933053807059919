// The one place the action table becomes GActions, accelerators and the primary menu. A window
// or the application names a handler per action; the table gives parameter, state and keys.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <map>
#include <string>

#include "shell/action_table.hpp"
#include "shell/menu_plan.hpp"

namespace wren::app {

class ActionHandlers {
 public:
  using Handler = std::function<void(const Glib::VariantBase& parameter)>;

  // `name` is a table row's full name ("win.save").
  void on(const std::string& name, std::function<void()> handler);
  void onParameter(const std::string& name, Handler handler);

  // Adds to `map` an action for each handler of `scope` ("win" or "app") in the table. A handler
  // whose name the table lacks is a programming error and aborts.
  void install(Gio::ActionMap& map, const std::string& scope, const ActionTable& table = appActionTable());

  void setState(const std::string& name, const Glib::VariantBase& state);
  void setEnabled(const std::string& name, bool enabled);
  // Enables each installed action as its row's rule says for `context`.
  void refreshEnabled(const CommandContext& context, const ActionTable& table = appActionTable());

 private:
  std::map<std::string, Handler> handlers_;
  std::map<std::string, Glib::RefPtr<Gio::SimpleAction>> actions_;
};

// A row's value in GVariant text, parsed as `type`.
Glib::VariantBase parseVariant(const std::string& type, const std::string& text);
// "win.view-mode::split" and the like: the name a menu item and an accelerator address.
std::string detailedActionName(const ActionRow& row);

void installAccelerators(Gtk::Application& application, const ActionTable& table = appActionTable());
// The primary menu of a plan (menu_plan.hpp), or the table's with no window state.
Glib::RefPtr<Gio::Menu> buildMenu(const MenuNode& plan);
Glib::RefPtr<Gio::Menu> buildMenu(const ActionTable& table = appActionTable());

}  // namespace wren::app
