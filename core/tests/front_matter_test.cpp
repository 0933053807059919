/*
 * Pins how a note's text is split into a flat key/value map and a body, and how a bracketed or
 * comma-separated value becomes items. Without both an opening and a closing fence there is no
 * map, and the whole text is the body.
 */
#include "front_matter.hpp"

#include <gtest/gtest.h>

namespace wren::front_matter {
namespace {

using Map = std::map<std::string, std::string>;

TEST(SplitFrontMatter, BlockAndBody) {
  struct Case {
    const char* text;
    std::optional<Map> map;
    const char* body;
  };
  // An empty block gives an empty map, not nullopt. Entries whose key or value ends up empty are
  // dropped, and a repeated key keeps its last value. Double quotes come off before single ones,
  // so "'x'" yields x while '"x"' keeps its inner double quotes.
  const Case cases[] = {
      {"---", std::nullopt, "---"},
      {"---\n", std::nullopt, "---\n"},
      {" ---\ntitle: x\n---\nbody", std::nullopt, " ---\ntitle: x\n---\nbody"},
      {"---\ntitle: x\nno close", std::nullopt, "---\ntitle: x\nno close"},
      {"---\ntitle: \"My note\"\n---\n# Body\n", Map{{"title", "My note"}}, "# Body\n"},
      {"---  \r\ntitle: x\r\n--- \r\nrest", Map{{"title", "x"}}, "rest"},
      {"---\n---\nrest", Map{}, "rest"},
      {"---\na: 1\n---", Map{{"a", "1"}}, ""},
      {"---\nkey: a: b\n---\n", Map{{"key", "a: b"}}, ""},
      {"---\ntags:\n- a\n- b\n---\n", Map{}, ""},
      {"---\n: v\nk:\nno colon\n---\n", Map{}, ""},
      {"---\nk: 1\nk: 2\n---\n", Map{{"k", "2"}}, ""},
      {"---\n  spaced key  :  v  \n---\n", Map{{"spaced key", "v"}}, ""},
      {"---\na: 'x'\nb: \"x\"\nc: \" x \"\nd: \"'x'\"\ne: '\"x\"'\n---\n",
       Map{{"a", "x"}, {"b", "x"}, {"c", " x "}, {"d", "x"}, {"e", "\"x\""}}, ""},
      {"---\nq: \"\"\n---\n", Map{}, ""},
      {"---\u00a0\nt: x\n---\u3000\nb", Map{{"t", "x"}}, "b"},
      {"---\nt: x\n----\n---\nb", Map{{"t", "x"}}, "b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto split = split_front_matter(c.text);
    EXPECT_EQ(split.front_matter, c.map);
    EXPECT_EQ(split.body, c.body);
  }
}

TEST(SplitFrontMatter, BodyIsAViewIntoTheText) {
  std::string text = "---\ntitle: x\n---\nbody";
  auto split = split_front_matter(text);
  // The offset is 4 bytes for the opening fence, 9 for the title line and 4 for the closing fence:
  // 17. The text must outlive the split result.
  EXPECT_EQ(split.body.data(), text.data() + 17);
}

TEST(SplitListValue, Items) {
  struct Case {
    const char* value;
    std::vector<std::string> items;
  };
  // Brackets are optional and may be doubled, blank items vanish, and spaces inside an item stay.
  const Case cases[] = {
      {"[\"a\", b, 'c',]", {"a", "b", "c"}},
      {"[]", {}},
      {"", {}},
      {"word", {"word"}},
      {"[[a]]", {"a"}},
      {"  [ one two , , three ]  ", {"one two", "three"}},
      {"a,b", {"a", "b"}},
      {"[\"'q'\"]", {"q"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(split_list_value(c.value), c.items);
  }
}

}  // namespace
}  // namespace wren::front_matter
