// Text made safe inside HTML or XML markup: &, < and > always, quotes when it goes in an attribute.
#pragma once

#include <string>
#include <string_view>

namespace wren::app {

std::string markupEscaped(std::string_view text, bool quotes);

}  // namespace wren::app
