// The parsed outline of a page: one line per element in document order, with the attributes
// that fix its structure and the text of titles, labels and buttons (script and style bodies
// left out), for golden comparisons.
#pragma once

#include <string>
#include <string_view>

namespace wren::testing {

std::string page_skeleton(std::string_view html);

}  // namespace wren::testing
