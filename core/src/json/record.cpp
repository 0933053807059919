/*
 * Builds the tail of an unknown-variant message; the early returns for counts of zero to two leave
 * the loop only lists of three or more.
 */
#include "json/record.hpp"

namespace wren::json {

std::string expected_variants(const std::string_view* names, size_t count) {
  if (count == 0) return "no variants";
  if (count == 1) return fmt::format("`{}`", names[0]);
  if (count == 2) return fmt::format("`{}` or `{}`", names[0], names[1]);
  std::string out = "one of ";
  for (size_t i = 0; i < count; ++i) {
    if (i) out += ", ";
    out += fmt::format("`{}`", names[i]);
  }
  return out;
}

}  // namespace wren::json
