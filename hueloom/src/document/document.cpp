/*
 * Keeps a text as line records, each with its line feed and UTF-16 length, and applies edits given
 * in UTF-16 offsets. Both ends of an edit are located as line and byte, the kept head and tail are
 * joined around the replacement, and the result is split again to replace just the touched
 * records.
 */
#include "hueloom/document.hpp"

#include <limits>

namespace hueloom::document {

uint32_t utf16_length(std::string_view text) {
    uint32_t n = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) == 0x80) continue;
        n += c >= 0xF0 ? 2 : 1;
    }
    return n;
}

// Never returns an empty vector: empty text, or text after a final line feed, gives an empty last
// record. locate_utf16 needs at least one.
std::vector<LineRecord> split_lines(std::string_view text) {
    std::vector<LineRecord> lines;
    size_t start = 0;
    while (true) {
        size_t nl = text.find('\n', start);
        size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
        auto piece = text.substr(start, end - start);
        lines.push_back(LineRecord{std::string(piece), utf16_length(piece)});
        if (nl == std::string_view::npos) break;
        start = end;
    }
    return lines;
}

Location locate_utf16(const std::vector<LineRecord>& lines, uint64_t offset) {
    size_t line = 0;
    while (offset >= lines[line].utf16_len && line + 1 < lines.size()) {
        offset -= lines[line].utf16_len;
        ++line;
    }
    const std::string& t = lines[line].text;
    uint64_t units = 0;
    size_t byte = 0;
    while (byte < t.size()) {
        size_t size = utf8_char_size(static_cast<unsigned char>(t[byte]));
        uint64_t w = size == 4 ? 2 : 1;
        // An offset between the two units of a surrogate pair rounds down to the character's
        // start.
        if (units + w > offset) break;
        units += w;
        byte += std::min(size, t.size() - byte);
    }
    return Location{line, byte};
}

Replaced replace_utf16_range(std::vector<LineRecord>& lines, const TextEdit& edit) {
    uint64_t total = 0;
    for (const auto& l : lines) total += l.utf16_len;
    uint64_t s = std::min(edit.start_utf16, total);
    // Saturates, since a wrapped sum could put the end before the start.
    uint64_t end = edit.len_utf16 > std::numeric_limits<uint64_t>::max() - edit.start_utf16
                       ? std::numeric_limits<uint64_t>::max()
                       : edit.start_utf16 + edit.len_utf16;
    uint64_t e = std::min(end, total);
    Location a = locate_utf16(lines, s);
    Location b = locate_utf16(lines, e);
    std::string text = lines[a.line].text.substr(0, a.byte);
    text += edit.replacement;
    text.append(lines[b.line].text, b.byte);
    auto fresh = split_lines(text);
    // Before a following line the joined text ends in a line feed, so splitting adds an empty
    // record that would become a spurious line: "x" put before "a\n" gives "xa\n" and "".
    if (b.line + 1 < lines.size() && fresh.size() > 1 && fresh.back().text.empty()) fresh.pop_back();
    uint32_t m = uint32_t(fresh.size());
    int32_t delta = int32_t(m) - int32_t(b.line - a.line + 1);
    lines.erase(lines.begin() + std::ptrdiff_t(a.line), lines.begin() + std::ptrdiff_t(b.line + 1));
    lines.insert(lines.begin() + std::ptrdiff_t(a.line), std::make_move_iterator(fresh.begin()),
                 std::make_move_iterator(fresh.end()));
    return Replaced{uint32_t(a.line), m, delta};
}

}  // namespace hueloom::document
