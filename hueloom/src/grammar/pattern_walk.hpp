// A walk over a pattern's text outside bracket expressions, for readings that only care about
// groups, alternatives and escapes.
#pragma once

#include <cstddef>
#include <string_view>

namespace hueloom::grammar {

// Calls `visit(i)` at each position of `pattern` outside a bracket expression (nested classes
// included; a "]" right after the opening is literal), escapes at their backslash only: the
// character after it is passed over. Stops early when `visit` returns true; returns whether it did.
template <class Visit>
bool walk_outside_classes(std::string_view s, Visit&& visit) {
    int class_depth = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\\') {
            if (class_depth == 0 && visit(i)) return true;
            ++i;
            continue;
        }
        if (class_depth > 0) {
            if (c == '[') ++class_depth;
            else if (c == ']') --class_depth;
            continue;
        }
        if (c == '[') {
            class_depth = 1;
            if (i + 1 < s.size() && s[i + 1] == '^') ++i;
            if (i + 1 < s.size() && s[i + 1] == ']') ++i;
            continue;
        }
        if (visit(i)) return true;
    }
    return false;
}

}  // namespace hueloom::grammar
