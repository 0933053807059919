// The allow-list sanitiser of rendered notes: an HTML5 fragment parse, a fixed policy, and a
// serialiser that writes only what the policy lets through.
#pragma once

#include <string>
#include <string_view>

namespace wren::html_sanitize {

enum class Strictness {
  Preview,  // "class" and "style" allowed on every element
  Strict,   // a short list of classes; "style" only on div, span, th and td
};

std::string sanitize(std::string_view html, Strictness strictness);

}  // namespace wren::html_sanitize
