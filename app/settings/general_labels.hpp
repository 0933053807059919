// Texts and limits of the General settings that do not need the toolkit.
#pragma once

#include <cstdint>
#include <string>

namespace wren::app {

inline constexpr double kMinFontSize = 10;
inline constexpr double kMaxFontSize = 30;
inline constexpr double kFontSizeStep = 1;

// "14 pt": the fraction is dropped, never rounded up.
std::string fontSizeLabel(double size);
// "1 entry", "0 entries", "2 entries".
std::string entryCountLabel(uint32_t count);

}  // namespace wren::app
