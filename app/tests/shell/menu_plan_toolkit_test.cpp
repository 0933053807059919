// The menu's rules without a display: which commands a window's state enables, the panel
// titles, the recent submenus' shapes, and the primary menu's layout from the app's table (which
// the top file lists, so the test links the widgets' library).
#include <gtest/gtest.h>
#include <glib.h>

#include <algorithm>

#include "shell/action_table.hpp"
#include "shell/menu_plan.hpp"

namespace wren::app {
namespace {

// Finds the first table row with this name. An empty target matches every target, so callers must
// pass one for names that several rows share, such as win.format. A miss throws, which fails the
// running test with the name that was looked for.
const ActionRow& row(const std::string& name, const std::string& target = {}) {
  for (const auto& r : appActionTable().rows()) {
    if (r.name == name && (target.empty() || r.target == target)) return r;
  }
  throw std::runtime_error("no row " + name + " " + target);
}

// Every menu item's action in the plan, depth first.
void collectItems(const MenuNode& node, std::vector<const MenuNode*>& items) {
  // Sections and submenus are only walked through. The list holds pointers into the tree it was
  // given, so that tree must outlive the list and stay unchanged while it is in use.
  for (const auto& child : node.children) {
    if (child.kind == MenuNode::Kind::item) items.push_back(&child);
    collectItems(child, items);
  }
}

// Descends into sections but not into submenus, so an entry of a submenu has to be looked up from
// that submenu's own node. The result points into the given tree, or is null when nothing matches.
const MenuNode* findChild(const MenuNode& node, MenuNode::Kind kind, const std::string& label) {
  for (const auto& child : node.children) {
    if (child.kind == kind && child.label == label) return &child;
    if (child.kind == MenuNode::Kind::section) {
      if (const MenuNode* found = findChild(child, kind, label)) return found;
    }
  }
  return nullptr;
}

TEST(MenuCommands, EnablingFollowsTheWindowInFront) {
  // The four contexts are the columns of the table below. The markdown one leaves its flag at the
  // default, which the win.format rows expect to count as Markdown; the svg one turns it off.
  const CommandContext none{};
  const CommandContext markdown{.hasEditor = true};
  const CommandContext svg{.hasEditor = true, .markdown = false};
  const CommandContext merging{.hasEditor = true, .mergeWindowOpen = true};
  struct Case {
    std::string action, target;
    bool withoutEditor, onMarkdown, onSvg, whileMerging;
  };
  // The app. rows hold in every context, while the win. rows all need an editor. Format and export
  // also need Markdown, and the view modes are off while a merge window is open, though saving and
  // formatting stay on.
  const Case cases[] = {
      {"app.new-window", "", true, true, true, true},
      {"app.about", "", true, true, true, true},
      {"win.new", "", false, true, true, true},
      {"win.save", "", false, true, true, true},
      {"win.save-as", "", false, true, true, true},
      {"win.open-recent-file", "", false, true, true, true},
      {"win.close", "", false, true, true, true},
      {"win.format", "('**', '**')", false, true, false, true},
      {"win.export-pdf", "", false, true, false, true},
      {"win.export-html", "", false, true, false, true},
      {"win.commit-version", "", false, true, true, true},
      {"win.format", "('$', '$')", false, true, false, true},
      {"win.view-mode", "'editor'", false, true, true, false},
      {"win.view-mode", "'split'", false, true, true, false},
  };
  for (const auto& c : cases) {
    // The target is compared as text, so it must be spelled exactly as in the table; it is what
    // tells the two win.format rows apart.
    const ActionRow& r = row(c.action, c.target);
    EXPECT_EQ(commandEnabled(r, none), c.withoutEditor) << c.action << c.target;
    EXPECT_EQ(commandEnabled(r, markdown), c.onMarkdown) << c.action << c.target;
    EXPECT_EQ(commandEnabled(r, svg), c.onSvg) << c.action << c.target;
    EXPECT_EQ(commandEnabled(r, merging), c.whileMerging) << c.action << c.target;
  }
}

TEST(MenuCommands, WithoutAnEditorOnlyTheApplicationsItemsAreEnabled) {
  // Kept in a named variable because the collected items point into it.
  const MenuNode plan = planMenu(appActionTable(), CommandContext{});
  std::vector<const MenuNode*> items;
  collectItems(plan, items);
  std::vector<std::string> enabled;
  for (const MenuNode* item : items) {
    // With no recent entries, a recent submenu's Clear Menu has an empty action. No row bears that
    // name, so looking it up would throw.
    if (item->action.empty()) continue;
    const auto& r = row(item->action, item->target);
    if (commandEnabled(r, CommandContext{})) enabled.push_back(item->label);
  }
  // Quit, Settings and Keyboard Shortcuts are the platform's own items and stay with the
  // application; Settings without an editor window says why there is nothing to change.
  EXPECT_EQ(enabled, (std::vector<std::string>{"New Window", "Settings", "Keyboard Shortcuts", "About Wrenfold", "Quit"}));
}

TEST(MenuCommands, AShowToggleReadsHideWhileItsPanelIsShown) {
  // A row built by hand, so the title rule is tested apart from the app's table.
  const ActionRow toggle{"win.toggle-workspace", "Show Workspace Explorer", "view.panels", {"<Shift><Control>e"}};
  EXPECT_EQ(commandTitle(toggle, {}), "Show Workspace Explorer");
  EXPECT_EQ(commandTitle(toggle, {.hasEditor = true, .panelsShown = {"win.toggle-workspace"}}),
            "Hide Workspace Explorer");
  // Another panel being shown leaves this title alone: only the row's own action name in
  // panelsShown turns Show into Hide.
  EXPECT_EQ(commandTitle(toggle, {.hasEditor = true, .panelsShown = {"win.toggle-graph"}}), "Show Workspace Explorer");
  // A label that doesn't begin with Show stays as it is, even when its action is listed as shown.
  EXPECT_EQ(commandTitle(row("win.save"), {.panelsShown = {"win.save"}}), "Save");
}

TEST(MenuCommands, RecentSubmenusListNamesThenClear) {
  const MenuNode empty = listSubmenu("Open Recent File", {}, "win.open-recent-file", "win.clear-recent-files");
  // The asserts on sizes stop the test before an index could run past the end.
  ASSERT_EQ(empty.children.size(), 1u);
  ASSERT_EQ(empty.children[0].children.size(), 1u);
  EXPECT_EQ(empty.children[0].children[0].label, "Clear Menu");
  EXPECT_EQ(empty.children[0].children[0].action, "") << "an empty list's Clear Menu stays disabled";

  // The second path holds an apostrophe, a space and a backslash, which must be escaped when the
  // path becomes the text of a target. The labels keep just the last path component.
  const MenuNode two = listSubmenu("Open Recent File", {"/notes/a.md", "/notes/it's \\ odd/b.md"},
                                   "win.open-recent-file", "win.clear-recent-files");
  ASSERT_EQ(two.children.size(), 2u);
  const auto& paths = two.children[0].children;
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(paths[0].label, "a.md");
  EXPECT_EQ(paths[1].label, "b.md");
  // The target carries the full path, whatever it holds.
  GVariant* target = g_variant_parse(G_VARIANT_TYPE_STRING, paths[1].target.c_str(), nullptr, nullptr, nullptr);
  ASSERT_NE(target, nullptr) << paths[1].target;
  // The string belongs to the variant, so it is compared before the variant is released.
  EXPECT_STREQ(g_variant_get_string(target, nullptr), "/notes/it's \\ odd/b.md");
  g_variant_unref(target);
  EXPECT_EQ(two.children[1].children[0].action, "win.clear-recent-files");

  // In the window's menu the lists come from its state.
  const MenuNode plan = planMenu(appActionTable(), {.hasEditor = true, .lists = {{"win.open-recent-file", {"/x/n.md"}}}});
  const MenuNode* files = findChild(plan, MenuNode::Kind::submenu, "Open Recent File");
  ASSERT_NE(files, nullptr);
  EXPECT_EQ(files->children[0].children[0].label, "n.md");
  const MenuNode* folders = findChild(plan, MenuNode::Kind::submenu, "Open Recent Workspace");
  ASSERT_NE(folders, nullptr);
  EXPECT_EQ(folders->children.size(), 1u);
}

TEST(MenuCommands, ThePrimaryMenuRunsFromFilesToTheApplication) {
  const MenuNode plan = planMenu(appActionTable(), {.hasEditor = true});
  ASSERT_GE(plan.children.size(), 4u);
  EXPECT_EQ(plan.children.front().children.front().label, "New Window");
  EXPECT_EQ(plan.children.back().children.back().label, "Quit");

  const MenuNode* format = findChild(plan, MenuNode::Kind::submenu, "Format");
  ASSERT_NE(format, nullptr);
  std::vector<std::vector<std::string>> shape;
  for (const auto& section : format->children) {
    // Each section starts its own list, so the comparison checks where the separators fall as well
    // as the order of labels. A submenu such as Heading appears by its label alone.
    shape.emplace_back();
    for (const auto& child : section.children) shape.back().push_back(child.label);
  }
  EXPECT_EQ(shape, (std::vector<std::vector<std::string>>{{"Bold", "Italic", "Underline", "Strikethrough"},
                                                          {"Heading"},
                                                          {"Unordered List", "Ordered List", "Blockquote"},
                                                          {"Inline Code"},
                                                          {"Insert"}}));
  // Searched from the Format node, since a search from the plan would not enter that submenu.
  const MenuNode* insert = findChild(*format, MenuNode::Kind::submenu, "Insert");
  ASSERT_NE(insert, nullptr);
  std::vector<std::string> blocks;
  for (const auto& item : insert->children[0].children) blocks.push_back(item.label);
  EXPECT_EQ(blocks, (std::vector<std::string>{"Mermaid Diagram", "Math Block", "Inline Math"}));
}

// Labels of a node's sections, one list per section.
std::vector<std::vector<std::string>> sectionShape(const MenuNode& node) {
  // Goes one level deep: a submenu adds its own label and none of its entries, so View and
  // Document are checked separately below.
  std::vector<std::vector<std::string>> shape;
  for (const auto& section : node.children) {
    shape.emplace_back();
    for (const auto& child : section.children) shape.back().push_back(child.label);
  }
  return shape;
}

TEST(MenuCommands, LongGroupsAreSubmenusSoTheMenuFitsASmallScreen) {
  // Marking the graph as shown makes its entry read Hide in the View submenu, while the other
  // panels' entries still read Show.
  const MenuNode plan = planMenu(appActionTable(), {.hasEditor = true, .panelsShown = {"win.toggle-graph"}});
  using Shape = std::vector<std::vector<std::string>>;
  EXPECT_EQ(sectionShape(plan),
            (Shape{{"New Window", "New", "Today's Note"},
                   {"Open...", "Open Workspace...", "Open Recent File", "Open Recent Workspace"},
                   {"Save", "Save As..."},
                   {"View", "Format", "Document", "Navigation", "Assistant"},
                   {"Close Window"},
                   {"Settings", "Keyboard Shortcuts", "About Wrenfold", "Quit"}}));
  const MenuNode* view = findChild(plan, MenuNode::Kind::submenu, "View");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(sectionShape(*view), (Shape{{"Show Workspace Explorer"},
                                        {"Hide Knowledge Graph", "Show Version History", "Show AI Assistant"},
                                        {"Editor", "Preview", "Split View"},
                                        {"Full Screen"}}));
  const MenuNode* document = findChild(plan, MenuNode::Kind::submenu, "Document");
  ASSERT_NE(document, nullptr);
  // The export labels end in the single ellipsis character and the others in three full stops.
  // Labels are compared exactly, so the two are not interchangeable here.
  EXPECT_EQ(sectionShape(*document),
            (Shape{{"Publish", "Send Feedback..."}, {"Export HTML\u2026", "Export PDF\u2026"}, {"Commit Version..."}}));
}

TEST(MenuCommands, FormatItemsSendTheirTextsExactly) {
  struct Case {
    std::string label, prefix, suffix;
  };
  // The prefix goes before the text and the suffix after it; Heading 2 has an empty suffix. Line
  // breaks and indentation are part of the expected text.
  const Case cases[] = {
      {"Bold", "**", "**"},
      {"Heading 2", "## ", ""},
      {"Inline Code", "`", "`"},
      {"Mermaid Diagram", "```mermaid\ngraph TD\n    A --> B\n", "\n```\n"},
      {"Math Block", "$$\n", "\n$$"},
  };
  for (const auto& c : cases) {
    const auto& rows = appActionTable().rows();
    // Looked up by label, because format rows share one action name and the target is the very
    // thing under test.
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const ActionRow& r) { return r.label == c.label; });
    ASSERT_NE(found, rows.end()) << c.label;
    // The target must parse as a pair of strings; anything else gives null and stops the test
    // before the pair is read.
    GVariant* pair = g_variant_parse(G_VARIANT_TYPE("(ss)"), found->target.c_str(), nullptr, nullptr, nullptr);
    ASSERT_NE(pair, nullptr) << found->target;
    const char* prefix = nullptr;
    const char* suffix = nullptr;
    // The & in the format borrows both strings from the pair without copying. They must not be
    // freed, and are valid only until the pair is released below.
    g_variant_get(pair, "(&s&s)", &prefix, &suffix);
    EXPECT_EQ(prefix, c.prefix) << c.label;
    EXPECT_EQ(suffix, c.suffix) << c.label;
    g_variant_unref(pair);
  }
  // Counts the bytes of the Mermaid prefix: 11 for the fence line, 9 for the graph line and 12 for
  // the indented arrow line, line breaks included, make 32.
  EXPECT_EQ(std::string("```mermaid\ngraph TD\n    A --> B\n").size(), 32u);
}

}  // namespace
}  // namespace wren::app
