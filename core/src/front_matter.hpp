// The front-matter block at the top of a note: "---", simple "key: value" lines, "---".
// A line-based reader, not YAML.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wren::front_matter {

struct SplitFrontMatter {
  // Absent when the text has no complete block; present (maybe empty) when it has one.
  std::optional<std::map<std::string, std::string>> front_matter;
  // The text after the closing line, or the whole text without a block; a view into the input.
  std::string_view body;
};

SplitFrontMatter split_front_matter(std::string_view text);

// "[a, 'b', \"c\"]" → a, b, c.
std::vector<std::string> split_list_value(std::string_view value);

}  // namespace wren::front_matter
