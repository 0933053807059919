// Turns TeX math written between $…$, $$…$$, \(…\) and \[…\] into raw math elements that the
// preview typesets, leaving fenced code and code spans alone.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace wren::math_preprocess {

std::string preprocess_math(std::string_view text);

// Index of the next occurrence of the two-character `delimiter` at or after `start`, skipping
// backslash escapes and anything between backticks; none at the end of the text.
std::optional<std::size_t> find_closing(std::string_view text, std::size_t start, std::string_view delimiter);

}  // namespace wren::math_preprocess
