// The whole app's action table, checked without a display: every accelerator parses and no two
// rows share one, every menu item and key names an action the table has, and rows that share a
// name agree on its parameter and state.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <set>

#include "shell/action_table.hpp"
#include "shell/gtk/action_installer.hpp"

namespace wren::app {
namespace {

TEST(ActionTable, EveryAcceleratorParsesAndNoTwoRowsShareOne) {
  std::map<std::pair<guint, GdkModifierType>, std::string> owners;
  for (const auto& row : appActionTable().rows()) {
    for (const auto& accel : row.accels) {
      guint key = 0;
      GdkModifierType mods{};
      ASSERT_TRUE(gtk_accelerator_parse(accel.c_str(), &key, &mods)) << row.name << " " << accel;
      ASSERT_NE(key, 0u) << accel;
      const auto [at, inserted] = owners.emplace(std::pair{key, mods}, detailedActionName(row));
      EXPECT_TRUE(inserted) << accel << " is both " << at->second << " and " << detailedActionName(row);
    }
  }
  EXPECT_GE(owners.size(), 10u);
}

TEST(ActionTable, NamesTargetsAndMenuItemsAgreeWithTheActions) {
  const ActionTable& table = appActionTable();
  std::set<std::string> detailed;
  for (const auto& row : table.rows()) {
    EXPECT_TRUE(row.name.starts_with("app.") || row.name.starts_with("win.")) << row.name;
    EXPECT_EQ(row.name.find_first_not_of("abcdefghijklmnopqrstuvwxyz-.", 0), std::string::npos) << row.name;
    const ActionRow* action = nullptr;
    for (const ActionRow* a : table.actions()) {
      if (a->name == row.name) action = a;
    }
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(row.parameterType, action->parameterType) << row.name;
    EXPECT_EQ(row.initialState, action->initialState) << row.name;
    if (!row.target.empty()) {
      EXPECT_NO_FATAL_FAILURE(parseVariant(row.parameterType, row.target));
    }
    if (!row.initialState.empty()) {
      EXPECT_NO_FATAL_FAILURE(parseVariant(row.parameterType, row.initialState));
    }
    // A menu item or a key of a parameterised action must say which parameter it sends.
    if (!row.parameterType.empty() && (!row.label.empty() || !row.accels.empty()) && !isListRow(row)) {
      EXPECT_FALSE(row.target.empty()) << row.name;
    }
    EXPECT_TRUE(detailed.insert(detailedActionName(row)).second) << detailedActionName(row) << " twice";
  }

  Gio::init();
  // Every item of the built menu, in sections and submenus, names an action of the table.
  auto menu = buildMenu(planMenu(table, CommandContext{.hasEditor = true, .lists = {{"win.open-recent-file", {"/a.md"}}}}));
  int items = 0;
  std::function<void(GMenuModel*)> walk = [&](GMenuModel* model) {
    for (int i = 0; i < g_menu_model_get_n_items(model); ++i) {
      bool linked = false;
      for (const char* link : {G_MENU_LINK_SECTION, G_MENU_LINK_SUBMENU}) {
        if (GMenuModel* child = g_menu_model_get_item_link(model, i, link)) {
          walk(child);
          g_object_unref(child);
          linked = true;
        }
      }
      if (linked) continue;
      ++items;
      GVariant* action = g_menu_model_get_item_attribute_value(model, i, "action", G_VARIANT_TYPE_STRING);
      if (!action) {
        // Only an empty list's "Clear Menu" has no action (it shows disabled).
        gchar* label = nullptr;
        g_menu_model_get_item_attribute(model, i, "label", "s", &label);
        EXPECT_STREQ(label, "Clear Menu");
        g_free(label);
        continue;
      }
      GVariant* target = g_menu_model_get_item_attribute_value(model, i, "target", nullptr);
      gchar* full = g_action_print_detailed_name(g_variant_get_string(action, nullptr), target);
      g_variant_unref(action);
      const std::string name = full;
      g_free(full);
      if (target) g_variant_unref(target);
      // A recent entry sends its own path to the list's action.
      if (name.starts_with("win.open-recent-file::") || name.starts_with("win.open-recent-file(")) continue;
      EXPECT_TRUE(detailed.count(name)) << name << " is not an action of the table";
    }
  };
  walk(G_MENU_MODEL(menu->gobj()));
  EXPECT_GE(items, 25);
}

}  // namespace
}  // namespace wren::app
