// Trimming as the user sees it: every Unicode white space and line break at either end goes.
#pragma once

#include <string>
#include <string_view>

namespace wren::app {

std::string trimWhitespace(std::string_view text);

}  // namespace wren::app
