// Subresource-integrity values of the math and diagram files the exported HTML page loads from
// the CDN: the same pinned releases as the staged web assets, so a test can recompute them.
#pragma once

#include <string_view>

namespace wren::pages::integrity {

inline constexpr std::string_view katex_js = "sha384-19KE2cFb3U+RUWmyhBz7aLOGDG8WrRC6hE3oY/HTZZlAAVWYTdmvLC//+TIV3zUx";
inline constexpr std::string_view katex_css = "sha384-lPx0C4zIUZLpveABMwOFcFeGZwsvKBJfhJ85FN1PYOV7xApBcFMhcAEMVKF8loOI";
inline constexpr std::string_view auto_render_js =
    "sha384-bjyGPfbij8/NDKJhSGZNP/khQVgtHUE5exjm4Ydllo42FwIgYsdLO2lXGmRBf5Mz";
inline constexpr std::string_view mermaid_js = "sha384-xzghz1GQ5u9HCpVskeDPqMsdogD1yvuMQbEK53+wi+G70+6J1AG0L2cfi9PHjDWI";

}  // namespace wren::pages::integrity
