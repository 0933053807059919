/*
 * Turns rows of the action table into GActions, key bindings and menu items. Handlers are
 * collected by full name first; install then creates the actions of one scope and remembers them,
 * so later state and enabled changes reach only installed actions. Values in the table are
 * GVariant text, and one parser serves initial states, menu targets and accelerator names. A value
 * that does not parse, like a handler without a row, is logged and aborts the program.
 */
#include "shell/gtk/action_installer.hpp"

#include <cstdlib>

#include "support/logger.hpp"

namespace wren::app {

namespace {

// The table is ours: a row that does not parse is a programming error, found by the table's test.
[[noreturn]] void badTable(const std::string& what) {
  Log::editor.error("Action table: " + what);
  std::abort();
}

const ActionRow& rowNamed(const ActionTable& table, const std::string& name) {
  for (const ActionRow* row : table.actions()) {
    if (row->name == name) return *row;
  }
  badTable("no row for " + name);
}

}  // namespace

// Wraps the handler so that it drops the parameter, which lets both kinds share one map.
// Registering a name again replaces its earlier handler.
void ActionHandlers::on(const std::string& name, std::function<void()> handler) {
  handlers_[name] = [handler = std::move(handler)](const Glib::VariantBase&) { handler(); };
}

void ActionHandlers::onParameter(const std::string& name, Handler handler) { handlers_[name] = std::move(handler); }

void ActionHandlers::install(Gio::ActionMap& map, const std::string& scope, const ActionTable& table) {
  const std::string prefix = scope + ".";
  for (auto& [name, handler] : handlers_) {
    if (!name.starts_with(prefix)) continue;
    const ActionRow& row = rowNamed(table, name);
    // The map takes names without their scope: "win.save" is added as "save". The dot in the
    // prefix keeps a scope from matching a longer one that starts with the same letters.
    const std::string shortName = name.substr(prefix.size());
    Glib::RefPtr<Gio::SimpleAction> action;
    // One type string serves both parameter and state, so a menu item can show as selected when
    // its target equals the state.
    if (!row.initialState.empty()) {
      action = Gio::SimpleAction::create(shortName, Glib::VariantType(row.parameterType),
                                         parseVariant(row.parameterType, row.initialState));
    } else if (!row.parameterType.empty()) {
      action = Gio::SimpleAction::create(shortName, Glib::VariantType(row.parameterType));
    } else {
      action = Gio::SimpleAction::create(shortName);
    }
    // The action keeps its own copy of the handler, so registering the name again after install
    // does not change it.
    action->signal_activate().connect([handler = handler](const Glib::VariantBase& parameter) { handler(parameter); });
    map.add_action(action);
    actions_[name] = action;
  }
}

void ActionHandlers::setState(const std::string& name, const Glib::VariantBase& state) {
  // Sets the state directly, without running the handler; a name that was not installed is
  // ignored.
  if (auto found = actions_.find(name); found != actions_.end()) found->second->set_state(state);
}

void ActionHandlers::setEnabled(const std::string& name, bool enabled) {
  if (auto found = actions_.find(name); found != actions_.end()) found->second->set_enabled(enabled);
}

void ActionHandlers::refreshEnabled(const CommandContext& context, const ActionTable& table) {
  // The table also holds rows this object did not install; setEnabled passes over those.
  for (const ActionRow* row : table.actions()) setEnabled(row->name, commandEnabled(*row, context));
}

Glib::VariantBase parseVariant(const std::string& type, const std::string& text) {
  GError* error = nullptr;
  // A null type lets GLib infer the type from the text.
  const GVariantType* variantType = type.empty() ? nullptr : G_VARIANT_TYPE(type.c_str());
  GVariant* value = g_variant_parse(variantType, text.c_str(), nullptr, nullptr, &error);
  if (!value) {
    const std::string message = error ? error->message : "unknown error";
    if (error) g_error_free(error);
    badTable("cannot parse " + text + " as " + type + ": " + message);
  }
  // The parser hands over a full reference, which the wrapper takes without adding another.
  return Glib::VariantBase(value, false);
}

std::string detailedActionName(const ActionRow& row) {
  if (row.target.empty()) return row.name;
  const Glib::VariantBase target = parseVariant(row.parameterType, row.target);
  // A string target that is itself a valid action name is printed after "::"; other values go in
  // parentheses, so an int32 target of 2 gives "name(2)".
  gchar* detailed = g_action_print_detailed_name(row.name.c_str(), const_cast<GVariant*>(target.gobj()));
  std::string result = detailed;
  g_free(detailed);
  return result;
}

void installAccelerators(Gtk::Application& application, const ActionTable& table) {
  for (const auto& row : table.rows()) {
    if (row.accels.empty()) continue;
    std::vector<Glib::ustring> accels(row.accels.begin(), row.accels.end());
    // This replaces the whole key list of the detailed name, so if two rows share one, the later
    // row's keys hold.
    application.set_accels_for_action(detailedActionName(row), accels);
  }
}

namespace {

// Walks the plan depth first: a section or submenu is filled by a recursive call before it is
// attached to its parent.
void appendNodes(Gio::Menu& menu, const std::vector<MenuNode>& nodes) {
  for (const auto& node : nodes) {
    switch (node.kind) {
      case MenuNode::Kind::section: {
        auto section = Gio::Menu::create();
        appendNodes(*section, node.children);
        menu.append_section(section);
        break;
      }
      case MenuNode::Kind::submenu: {
        auto submenu = Gio::Menu::create();
        appendNodes(*submenu, node.children);
        menu.append_submenu(node.label, submenu);
        break;
      }
      case MenuNode::Kind::item: {
        // No action: the item shows disabled.
        auto item = Glib::wrap(g_menu_item_new(node.label.c_str(), nullptr));
        if (!node.action.empty()) {
          if (node.target.empty()) {
            item->set_action(node.action);
          } else {
            // The target must have the action's parameter type, or GTK shows the item as
            // insensitive.
            item->set_action_and_target(node.action, parseVariant(node.parameterType, node.target));
          }
        }
        menu.append_item(item);
        break;
      }
    }
  }
}

}  // namespace

Glib::RefPtr<Gio::Menu> buildMenu(const MenuNode& plan) {
  auto menu = Gio::Menu::create();
  appendNodes(*menu, plan.children);
  return menu;
}

Glib::RefPtr<Gio::Menu> buildMenu(const ActionTable& table) { return buildMenu(planMenu(table, CommandContext{})); }

}  // namespace wren::app
