// Every action of the app in one table: its name, menu label, accelerators, menu section and
// parameter. Each feature folder contributes its rows beside its handlers; one installer
// (shell/gtk/action_installer) turns the rows into actions, accelerators and the menu, so a key
// or a menu item is written once.
#pragma once

#include <string>
#include <vector>

namespace wren::app {

// What a window action needs besides an editor window to be enabled (app actions always are).
enum class ActionNeeds { editor, markdown, noMergeWindow };

struct ActionRow {
  // Scope prefix by the owner of the state ("app." or "win."), then a kebab-case verb.
  std::string name = {};
  // The menu item's label; empty: the action has no menu item of its own.
  std::string label = {};
  // Menu section the item joins; sections appear in the order of their first row. A submenu is
  // written into the path: "menus/Format/style" is section "style" of the submenu "Format",
  // which stands in the primary menu's section "menus". Empty: a key with no menu item.
  std::string section = {};
  // GTK accelerator syntax, Ctrl in place of Command.
  std::vector<std::string> accels = {};
  // The parameter's GVariant type ("s", "(ss)"); empty for none.
  std::string parameterType = {};
  // This row's parameter in GVariant text ("'split'"): the target of its menu item and keys.
  std::string target = {};
  // The initial state in GVariant text for a stateful action (its menu items become radio items).
  std::string initialState = {};
  ActionNeeds needs = ActionNeeds::editor;
};

class ActionTable {
 public:
  void add(std::vector<ActionRow> rows);
  const std::vector<ActionRow>& rows() const { return rows_; }
  // One row per action name (the first of its rows), in table order.
  std::vector<const ActionRow*> actions() const;
  std::vector<std::string> sections() const;

 private:
  std::vector<ActionRow> rows_;
};

// The whole app's table: the rows of every feature folder, listed by the top file (features.cpp).
const ActionTable& appActionTable();

}  // namespace wren::app
