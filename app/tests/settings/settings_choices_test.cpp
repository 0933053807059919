// The Appearance picker's choices and the General tab's texts.
#include <gtest/gtest.h>

#include "app_themes.hpp"

#include "settings/general_labels.hpp"
#include "settings/theme_picker.hpp"

namespace wren::app {
namespace {

namespace core = wrenfold_core;


// The first flag marks a built-in theme, the second a dark one.
std::vector<core::ThemeListing> builtIns() {
  return {{"Light", true, false}, {"Dark", true, true}, {"Nord", true, true}};
}

TEST(ThemeChoices, BuiltInsFirstThenADividerOnlyBeforeUserThemes) {
  auto choices = themeChoices(builtIns());
  ASSERT_EQ(choices.size(), 4u);
  EXPECT_EQ(choices[0].label, "System");
  EXPECT_EQ(choices[0].theme, testing::kSystemTheme);
  EXPECT_EQ(choices[1].theme, testing::kLightTheme);
  EXPECT_EQ(choices[2].theme, testing::kDarkTheme);
  EXPECT_EQ(choices[3].theme, testing::namedTheme("Nord"));
  for (const auto& c : choices) EXPECT_FALSE(c.dividerBefore) << c.label;

  auto themes = builtIns();
  // A user theme may be called "Light": it is a named theme, listed after the divider.
  themes.insert(themes.begin() + 1, {"Light", false, false});
  themes.push_back({"Ocean", false, true});
  choices = themeChoices(themes);
  // System, three built-ins and two user themes. The user's "Light" was inserted second in the
  // listing but comes out at index 4, so built-ins are gathered first whatever the input order,
  // and only the first user theme carries the divider.
  ASSERT_EQ(choices.size(), 6u);
  EXPECT_EQ(choices[4].label, "Light");
  EXPECT_EQ(choices[4].theme, testing::namedTheme("Light"));
  EXPECT_TRUE(choices[4].dividerBefore);
  EXPECT_EQ(choices[5].theme, testing::namedTheme("Ocean"));
  EXPECT_FALSE(choices[5].dividerBefore);

  // The lookup goes by the theme and not by its label: two choices read "Light", at 1 and at 4. A
  // theme that is no longer listed has no index.
  EXPECT_EQ(themeChoiceIndex(choices, testing::kLightTheme), 1u);
  EXPECT_EQ(themeChoiceIndex(choices, testing::namedTheme("Light")), 4u);
  EXPECT_EQ(themeChoiceIndex(choices, testing::namedTheme("Gone")), std::nullopt);
}

TEST(GeneralLabels, FontSizeAndEntryCount) {
  EXPECT_EQ(fontSizeLabel(14), "14 pt");
  // The fraction is cut off, not rounded: 29.9 gives 29.
  EXPECT_EQ(fontSizeLabel(29.9), "29 pt");
  EXPECT_EQ(fontSizeLabel(10), "10 pt");
  EXPECT_EQ(entryCountLabel(0), "0 entries");
  EXPECT_EQ(entryCountLabel(1), "1 entry");
  EXPECT_EQ(entryCountLabel(2), "2 entries");
}

}  // namespace
}  // namespace wren::app
