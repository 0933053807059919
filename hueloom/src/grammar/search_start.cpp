#include "search_start.hpp"

#include <vector>

#include "pattern_walk.hpp"

namespace hueloom::grammar {

bool g_tested_behind_attempt(std::string_view s) {
    if (s.find("(?x") != std::string_view::npos) return true;
    std::vector<bool> look_behind;  // per open group: whether it is one
    size_t inside = 0;              // open look-behind groups
    return walk_outside_classes(s, [&](size_t i) {
        if (s[i] == '\\') {
            // A subexpression call inside a look-behind could run a group holding \G there.
            return inside > 0 && i + 1 < s.size() && (s[i + 1] == 'G' || s[i + 1] == 'g');
        }
        if (s[i] == '(') {
            const std::string_view head = s.substr(i);
            const bool behind = head.starts_with("(?<=") || head.starts_with("(?<!");
            look_behind.push_back(behind);
            inside += behind;
        } else if (s[i] == ')' && !look_behind.empty()) {
            inside -= look_behind.back();
            look_behind.pop_back();
        }
        return false;
    });
}

}  // namespace hueloom::grammar
