// Where a pattern's \G can be tested. \G holds only at the position a search starts from, so a
// search from p that finds no match at p goes on exactly as a search from p + 1 where \G holds
// nowhere, unless a look-behind steps back to p from a later attempt.
#pragma once

#include <string_view>

namespace hueloom::grammar {

// Whether \G may be tested before the position a match attempt begins at: when it, or a
// subexpression call, stands inside a look-behind, or the pattern uses extended syntax, which
// the reading does not follow. Elsewhere \G is only tested at or after the attempt's start.
bool g_tested_behind_attempt(std::string_view pattern);

}  // namespace hueloom::grammar
