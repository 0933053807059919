// Texts compiled into the core at build time: the bundled citation processor script, the
// built-in CSL styles (in CslStyle order) and the en-US locale.
#pragma once

#include <string_view>

namespace wren::citations::assets {

extern const std::string_view processor_js;
extern const std::string_view locale_en_us;
extern const std::string_view style_0;
extern const std::string_view style_1;
extern const std::string_view style_2;
extern const std::string_view style_3;
extern const std::string_view style_4;

}  // namespace wren::citations::assets
