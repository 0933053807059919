#include "shell/menu_plan.hpp"

#include <algorithm>
#include <string_view>

#include "support/file_name.hpp"

namespace wren::app {

namespace {

struct ListMenu {
  std::string_view openAction;
  std::string_view clearAction;
};
constexpr ListMenu kListMenus[] = {{"win.open-recent-file", "win.clear-recent-files"},
                                   {"win.open-recent-workspace", "win.clear-recent-workspaces"}};

const ListMenu* listMenuFor(const std::string& action) {
  for (const auto& list : kListMenus) {
    if (list.openAction == action) return &list;
  }
  return nullptr;
}

std::vector<std::string> splitPath(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t slash = path.find('/', start);
    parts.push_back(path.substr(start, slash - start));
    if (slash == std::string::npos) return parts;
    start = slash + 1;
  }
}

// The child of `parent` of `kind` and `label`, made at the end when it is not there yet.
MenuNode& childNamed(MenuNode& parent, MenuNode::Kind kind, const std::string& label) {
  for (auto& child : parent.children) {
    if (child.kind == kind && child.label == label) return child;
  }
  parent.children.push_back(MenuNode{kind, label});
  return parent.children.back();
}

// GVariant text of a string: single-quoted, with backslash and quote escaped.
std::string quotedVariantString(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\\' || c == '\'') quoted += '\\';
    quoted += c;
  }
  return quoted + "'";
}

// Sections are kept by their id while the tree is built; the ids are dropped at the end, since a
// Gio section has no title of its own.
void dropSectionIds(MenuNode& node) {
  for (auto& child : node.children) {
    if (child.kind == MenuNode::Kind::section) child.label.clear();
    dropSectionIds(child);
  }
}

// The primary menu's sections top to bottom; one the list does not know stands before "window",
// in table order, so a feature's own section needs no entry here. The long groups ("menus") are
// submenus, so the whole menu fits a small screen without scrolling.
constexpr std::string_view kSectionOrder[] = {"file.new", "file.open", "file.save", "menus", "window", "app"};
// Sections inside submenus that do not stand in table order; the others follow them in table order.
constexpr std::string_view kSubmenuSectionOrder[] = {"explorer", "panels", "mode", "screen", "publish", "export", "history"};

double sectionRank(const std::string& id) {
  const auto* end = std::end(kSectionOrder);
  const auto* found = std::find(std::begin(kSectionOrder), end, id);
  if (found != end) return static_cast<double>(found - std::begin(kSectionOrder));
  return static_cast<double>(std::find(std::begin(kSectionOrder), end, "window") - std::begin(kSectionOrder)) - 0.5;
}

double submenuSectionRank(const std::string& id) {
  const auto* end = std::end(kSubmenuSectionOrder);
  return static_cast<double>(std::find(std::begin(kSubmenuSectionOrder), end, id) - std::begin(kSubmenuSectionOrder));
}

void sortSubmenuSections(MenuNode& node) {
  for (auto& child : node.children) {
    if (child.kind == MenuNode::Kind::submenu) {
      std::stable_sort(child.children.begin(), child.children.end(), [](const MenuNode& a, const MenuNode& b) {
        return submenuSectionRank(a.label) < submenuSectionRank(b.label);
      });
    }
    sortSubmenuSections(child);
  }
}

}  // namespace

bool commandEnabled(const ActionRow& row, const CommandContext& context) {
  if (row.name.starts_with("app.")) return true;
  if (!context.hasEditor) return false;
  switch (row.needs) {
    case ActionNeeds::editor: return true;
    case ActionNeeds::markdown: return context.markdown;
    case ActionNeeds::noMergeWindow: return !context.mergeWindowOpen;
  }
  return false;
}

std::string commandTitle(const ActionRow& row, const CommandContext& context) {
  constexpr std::string_view show = "Show ";
  if (row.label.starts_with(show) && context.panelsShown.count(row.name)) {
    return "Hide " + row.label.substr(show.size());
  }
  return row.label;
}

bool isListRow(const ActionRow& row) { return listMenuFor(row.name) != nullptr && row.target.empty(); }

MenuNode listSubmenu(const std::string& title, const std::vector<std::string>& paths, const std::string& openAction,
                     const std::string& clearAction) {
  MenuNode submenu{MenuNode::Kind::submenu, title};
  if (paths.empty()) {
    submenu.children.push_back({MenuNode::Kind::section, "", "", "", "", {{MenuNode::Kind::item, "Clear Menu"}}});
    return submenu;
  }
  MenuNode items{MenuNode::Kind::section};
  for (const auto& path : paths) {
    items.children.push_back({MenuNode::Kind::item, fileNameOf(path), openAction, quotedVariantString(path), "s"});
  }
  submenu.children.push_back(std::move(items));
  submenu.children.push_back(
      {MenuNode::Kind::section, "", "", "", "", {{MenuNode::Kind::item, "Clear Menu", clearAction}}});
  return submenu;
}

MenuNode planMenu(const ActionTable& table, const CommandContext& context) {
  MenuNode root{MenuNode::Kind::section};
  for (const auto& row : table.rows()) {
    if (row.label.empty() || row.section.empty()) continue;
    const auto parts = splitPath(row.section);
    MenuNode* node = &childNamed(root, MenuNode::Kind::section, parts[0]);
    for (size_t i = 1; i + 1 < parts.size(); i += 2) {
      node = &childNamed(childNamed(*node, MenuNode::Kind::submenu, parts[i]), MenuNode::Kind::section, parts[i + 1]);
    }
    if (const ListMenu* list = listMenuFor(row.name); list && row.target.empty()) {
      const auto found = context.lists.find(row.name);
      node->children.push_back(listSubmenu(row.label, found == context.lists.end() ? std::vector<std::string>{}
                                                                                   : found->second,
                                           row.name, std::string(list->clearAction)));
      continue;
    }
    node->children.push_back({MenuNode::Kind::item, commandTitle(row, context), row.name, row.target, row.parameterType});
  }
  std::stable_sort(root.children.begin(), root.children.end(),
                   [](const MenuNode& a, const MenuNode& b) { return sectionRank(a.label) < sectionRank(b.label); });
  sortSubmenuSections(root);
  dropSectionIds(root);
  return root;
}

}  // namespace wren::app
