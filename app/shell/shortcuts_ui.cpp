#include "shell/shortcuts_ui.hpp"

#include <cctype>

#include "support/markup_escape.hpp"

#include <string_view>
#include <utility>
#include <vector>

namespace wren::app {

namespace {

// The group a row's key is listed under: the submenu it stands in ("menus/View/mode" is "View"),
// else the area of its section, the text before the first ".".
std::string groupTitle(const std::string& section) {
  constexpr std::string_view submenus = "menus/";
  if (section.starts_with(submenus)) {
    const size_t start = submenus.size();
    return section.substr(start, section.find('/', start) - start);
  }
  const std::string area = section.substr(0, section.find_first_of("./"));
  static const std::pair<std::string_view, std::string_view> titles[] = {
      {"file", "Files"}, {"window", "Window"}, {"app", "Application"}};
  for (const auto& [key, title] : titles) {
    if (area == key) return std::string(title);
  }
  if (area.empty()) return "General";
  // An area without a title of its own still reads as one.
  std::string title = area;
  title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
  return title;
}

std::string property(std::string_view name, std::string_view value) {
  return "<property name=\"" + std::string(name) + "\">" + markupEscaped(value, true) + "</property>";
}

}  // namespace

std::string shortcutsWindowUi(const ActionTable& table) {
  // Groups in the order of their first key.
  std::vector<std::pair<std::string, std::string>> groups;
  for (const auto& row : table.rows()) {
    if (row.accels.empty() || row.label.empty()) continue;
    const std::string title = groupTitle(row.section);
    auto group = groups.begin();
    while (group != groups.end() && group->first != title) ++group;
    if (group == groups.end()) group = groups.insert(groups.end(), {title, ""});
    for (const auto& accel : row.accels) {
      group->second += "<child><object class=\"GtkShortcutsShortcut\">" + property("title", row.label) +
                       property("accelerator", accel) + "</object></child>";
    }
  }
  std::string ui = "<interface><object class=\"GtkShortcutsWindow\" id=\"" + std::string(kShortcutsWindowId) +
                   "\">" + property("modal", "1") +
                   "<child><object class=\"GtkShortcutsSection\">" + property("section-name", "shortcuts") +
                   property("max-height", "12");
  for (const auto& [title, shortcuts] : groups) {
    ui += "<child><object class=\"GtkShortcutsGroup\">" + property("title", title) + shortcuts + "</object></child>";
  }
  return ui + "</object></child></object></interface>";
}

}  // namespace wren::app
