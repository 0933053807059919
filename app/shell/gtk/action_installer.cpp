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

void ActionHandlers::on(const std::string& name, std::function<void()> handler) {
  handlers_[name] = [handler = std::move(handler)](const Glib::VariantBase&) { handler(); };
}

void ActionHandlers::onParameter(const std::string& name, Handler handler) { handlers_[name] = std::move(handler); }

void ActionHandlers::install(Gio::ActionMap& map, const std::string& scope, const ActionTable& table) {
  const std::string prefix = scope + ".";
  for (auto& [name, handler] : handlers_) {
    if (!name.starts_with(prefix)) continue;
    const ActionRow& row = rowNamed(table, name);
    const std::string shortName = name.substr(prefix.size());
    Glib::RefPtr<Gio::SimpleAction> action;
    if (!row.initialState.empty()) {
      action = Gio::SimpleAction::create(shortName, Glib::VariantType(row.parameterType),
                                         parseVariant(row.parameterType, row.initialState));
    } else if (!row.parameterType.empty()) {
      action = Gio::SimpleAction::create(shortName, Glib::VariantType(row.parameterType));
    } else {
      action = Gio::SimpleAction::create(shortName);
    }
    action->signal_activate().connect([handler = handler](const Glib::VariantBase& parameter) { handler(parameter); });
    map.add_action(action);
    actions_[name] = action;
  }
}

void ActionHandlers::setState(const std::string& name, const Glib::VariantBase& state) {
  if (auto found = actions_.find(name); found != actions_.end()) found->second->set_state(state);
}

void ActionHandlers::setEnabled(const std::string& name, bool enabled) {
  if (auto found = actions_.find(name); found != actions_.end()) found->second->set_enabled(enabled);
}

Glib::VariantBase parseVariant(const std::string& type, const std::string& text) {
  GError* error = nullptr;
  const GVariantType* variantType = type.empty() ? nullptr : G_VARIANT_TYPE(type.c_str());
  GVariant* value = g_variant_parse(variantType, text.c_str(), nullptr, nullptr, &error);
  if (!value) {
    const std::string message = error ? error->message : "unknown error";
    if (error) g_error_free(error);
    badTable("cannot parse " + text + " as " + type + ": " + message);
  }
  return Glib::VariantBase(value, false);
}

std::string detailedActionName(const ActionRow& row) {
  if (row.target.empty()) return row.name;
  const Glib::VariantBase target = parseVariant(row.parameterType, row.target);
  gchar* detailed = g_action_print_detailed_name(row.name.c_str(), const_cast<GVariant*>(target.gobj()));
  std::string result = detailed;
  g_free(detailed);
  return result;
}

void installAccelerators(Gtk::Application& application, const ActionTable& table) {
  for (const auto& row : table.rows()) {
    if (row.accels.empty()) continue;
    std::vector<Glib::ustring> accels(row.accels.begin(), row.accels.end());
    application.set_accels_for_action(detailedActionName(row), accels);
  }
}

Glib::RefPtr<Gio::Menu> buildMenu(const ActionTable& table) {
  auto menu = Gio::Menu::create();
  for (const auto& section : table.sections()) {
    auto items = Gio::Menu::create();
    for (const auto& row : table.rows()) {
      if (row.section == section && !row.label.empty()) items->append(row.label, detailedActionName(row));
    }
    menu->append_section(items);
  }
  return menu;
}

}  // namespace wren::app
