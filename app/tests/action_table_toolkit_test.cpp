// The whole app's action table, checked without a display: every accelerator parses and no two
// rows share one, every menu item and key names an action the table has, and rows that share a
// name agree on its parameter and state.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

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
    if (!row.parameterType.empty() && (!row.label.empty() || !row.accels.empty())) {
      EXPECT_FALSE(row.target.empty()) << row.name;
    }
    EXPECT_TRUE(detailed.insert(detailedActionName(row)).second) << detailedActionName(row) << " twice";
  }

  Gio::init();
  auto menu = buildMenu(table);
  int items = 0;
  for (int s = 0; s < menu->get_n_items(); ++s) {
    auto section = std::dynamic_pointer_cast<Gio::MenuModel>(menu->get_item_link(s, Gio::MenuModel::Link::SECTION));
    ASSERT_TRUE(section);
    for (int i = 0; i < section->get_n_items(); ++i, ++items) {
      GVariant* action = g_menu_model_get_item_attribute_value(section->gobj(), i, "action", G_VARIANT_TYPE_STRING);
      ASSERT_NE(action, nullptr);
      GVariant* target = g_menu_model_get_item_attribute_value(section->gobj(), i, "target", nullptr);
      gchar* full = g_action_print_detailed_name(g_variant_get_string(action, nullptr), target);
      g_variant_unref(action);
      EXPECT_TRUE(detailed.count(full)) << full << " is not an action of the table";
      g_free(full);
      if (target) g_variant_unref(target);
    }
  }
  EXPECT_EQ(menu->get_n_items(), static_cast<int>(table.sections().size()));
  EXPECT_GE(items, 9);
}

}  // namespace
}  // namespace wren::app
