#include "literal_pattern.hpp"

#include <cctype>
#include <cstring>

namespace hueloom::grammar {

namespace {

bool ascii_punctuation(char c) { return c > ' ' && c < 0x7f && !std::isalnum(static_cast<unsigned char>(c)); }

// Characters that stand for themselves unescaped. Braces are left out: "{" can open an
// interval, and a lone "}" is not worth the reasoning.
bool stands_for_itself(char c) {
    if (c < ' ' || c >= 0x7f) return false;
    return std::strchr(".^$|?*+()[]{}\\", c) == nullptr;
}

}  // namespace

std::optional<std::string> plain_literal(std::string_view pattern) {
    std::string text;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '\\') {
            // Escaped letters and digits are classes, anchors or back-references.
            if (i + 1 >= pattern.size() || !ascii_punctuation(pattern[i + 1])) return std::nullopt;
            text += pattern[++i];
        } else if (stands_for_itself(c)) {
            text += c;
        } else {
            return std::nullopt;
        }
    }
    if (text.empty()) return std::nullopt;
    return text;
}

int find_literal(std::string_view line, int from, int end, std::string_view literal) {
    if (from < 0 || end > int(line.size()) || from >= end) return -1;
    const size_t at = line.substr(0, size_t(end)).find(literal, size_t(from));
    return at == std::string_view::npos ? -1 : int(at);
}

}  // namespace hueloom::grammar
