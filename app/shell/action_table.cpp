/*
 * Collects action rows in the order they are added and derives the distinct actions and menu
 * sections from them, keeping first appearances.
 */
#include "shell/action_table.hpp"

#include <algorithm>

namespace wren::app {

void ActionTable::add(std::vector<ActionRow> rows) {
  for (auto& row : rows) rows_.push_back(std::move(row));
}

std::vector<const ActionRow*> ActionTable::actions() const {
  // The pointers refer into `rows_`; a later `add` can move the rows and leave them dangling.
  std::vector<const ActionRow*> actions;
  for (const auto& row : rows_) {
    const bool seen = std::any_of(actions.begin(), actions.end(), [&](const ActionRow* a) { return a->name == row.name; });
    if (!seen) actions.push_back(&row);
  }
  return actions;
}

std::vector<std::string> ActionTable::sections() const {
  std::vector<std::string> sections;
  for (const auto& row : rows_) {
    // A row without a label has no menu item, so it must not open a section.
    if (row.label.empty() || row.section.empty()) continue;
    if (std::find(sections.begin(), sections.end(), row.section) == sections.end()) sections.push_back(row.section);
  }
  return sections;
}

}  // namespace wren::app
