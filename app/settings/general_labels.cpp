/*
 * Turns numbers into display text; a NaN or infinite size becomes "0 pt", since converting it to
 * an integer is undefined.
 */
#include "settings/general_labels.hpp"

#include <cmath>

namespace wren::app {

std::string fontSizeLabel(double size) {
  const double whole = std::isfinite(size) ? std::trunc(size) : 0;
  return std::to_string(static_cast<long long>(whole)) + " pt";
}

std::string entryCountLabel(uint32_t count) { return std::to_string(count) + (count == 1 ? " entry" : " entries"); }

}  // namespace wren::app
