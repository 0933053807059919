#include "search_start.hpp"

#include <vector>

namespace hueloom::grammar {

bool g_tested_behind_attempt(std::string_view s) {
    if (s.find("(?x") != std::string_view::npos) return true;
    std::vector<bool> look_behind;  // per open group: whether it is one
    size_t inside = 0;              // open look-behind groups
    int class_depth = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\\') {
            // A subexpression call inside a look-behind could run a group holding \G there.
            if (i + 1 < s.size() && (s[i + 1] == 'G' || s[i + 1] == 'g') && class_depth == 0 && inside > 0) return true;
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
        } else if (c == '(') {
            const std::string_view head = s.substr(i);
            const bool behind = head.starts_with("(?<=") || head.starts_with("(?<!");
            look_behind.push_back(behind);
            inside += behind;
        } else if (c == ')' && !look_behind.empty()) {
            inside -= look_behind.back();
            look_behind.pop_back();
        }
    }
    return false;
}

}  // namespace hueloom::grammar
