// Patterns that are a plain run of ASCII text, such as "\\|", ";" or "::", match exactly where
// that text occurs; finding it needs no call into the regex engine, whose fixed cost per search
// (it sets up and copies its backtracking stack) is many times that of the look itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace hueloom::grammar {

// The text a pattern matches when it is nothing but literal ASCII characters (escaped
// punctuation included); nullopt for anything else, or for the empty pattern.
std::optional<std::string> plain_literal(std::string_view pattern);

// Where `literal` first occurs wholly inside line[from, end); -1 when it does not.
int find_literal(std::string_view line, int from, int end, std::string_view literal);

}  // namespace hueloom::grammar
