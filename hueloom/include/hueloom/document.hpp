// The text of a session as lines, and edits in UTF-16 code units.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hueloom {

struct LineRecord {
    std::string text;  // with its line feed, if it has one
    uint32_t utf16_len = 0;
};

struct TextEdit {
    uint64_t start_utf16 = 0;
    uint64_t len_utf16 = 0;
    std::string replacement;
};

namespace document {

// Bytes of the UTF-8 character that starts with `lead` (1 for a stray continuation byte).
inline size_t utf8_char_size(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

// UTF-16 units of UTF-8 text: 2 for a character of U+10000 or above, 1 for any other.
uint32_t utf16_length(std::string_view text);

// Cuts after every line feed; the rest (possibly empty) is the last line.
std::vector<LineRecord> split_lines(std::string_view text);

struct Location {
    size_t line;
    size_t byte;
    bool operator==(const Location&) const = default;
};
Location locate_utf16(const std::vector<LineRecord>& lines, uint64_t offset);

struct Replaced {
    uint32_t first;
    uint32_t new_lines;
    int32_t delta;
    bool operator==(const Replaced&) const = default;
};
Replaced replace_utf16_range(std::vector<LineRecord>& lines, const TextEdit& edit);

}  // namespace document
}  // namespace hueloom
