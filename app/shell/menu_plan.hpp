// What the menu shows for one window: which commands are enabled, their titles, and the primary
// menu's sections and submenus, recent lists included. Worked out from the action table and the
// window's state alone, so the rules are checked without a display.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "shell/action_table.hpp"

namespace wren::app {

// The window the commands act on, as they read it.
struct CommandContext {
  bool hasEditor = false;
  bool markdown = true;
  bool mergeWindowOpen = false;
  // Toggle actions whose panel is shown now ("win.toggle-workspace").
  std::set<std::string> panelsShown = {};
  // The paths of each list submenu, by its open action ("win.open-recent-file").
  std::map<std::string, std::vector<std::string>> lists = {};
};

bool commandEnabled(const ActionRow& row, const CommandContext& context);
// The row's label; a "Show …" toggle reads "Hide …" while its panel is shown.
std::string commandTitle(const ActionRow& row, const CommandContext& context);

struct MenuNode {
  enum class Kind { section, submenu, item };
  Kind kind = Kind::section;
  std::string label = {};
  // An item's full action name; empty: an item that stays disabled.
  std::string action = {};
  // An item's parameter in GVariant text, of the action's parameter type; empty for none.
  std::string target = {};
  std::string parameterType = {};
  std::vector<MenuNode> children = {};

  bool operator==(const MenuNode&) const = default;
};

// A submenu of paths (each titled with its last component, opening the full path), a separator,
// then "Clear Menu"; with no paths only "Clear Menu", disabled.
MenuNode listSubmenu(const std::string& title, const std::vector<std::string>& paths, const std::string& openAction,
                     const std::string& clearAction);

// The primary menu as a section list; sections and submenus in the order of their first row.
MenuNode planMenu(const ActionTable& table, const CommandContext& context);

// Whether a row stands for a list submenu rather than one item.
bool isListRow(const ActionRow& row);

}  // namespace wren::app
