#include <gtest/gtest.h>

#include "hueloom/document.hpp"

namespace hueloom::document {
namespace {

std::vector<std::string> texts(const std::vector<LineRecord>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(l.text);
    return out;
}

TEST(Document, SplitKeepsLineFeedsAndCountsUtf16) {
    using V = std::vector<std::string>;
    EXPECT_EQ(texts(split_lines("")), V{""});
    EXPECT_EQ(texts(split_lines("a\n")), (V{"a\n", ""}));
    EXPECT_EQ(texts(split_lines("a\r\nb")), (V{"a\r\n", "b"}));
    auto lines = split_lines("h\xC3\xA9\xF0\x9F\x98\x80\n");  // h, é, an emoji, line feed
    EXPECT_EQ(lines[0].utf16_len, 5u);
}

TEST(Document, LocateUtf16) {
    auto lines = split_lines("ab\n\xF0\x9F\x98\x80x\n");
    struct Case {
        uint64_t offset;
        Location want;
    } cases[] = {
        {0, {0, 0}}, {2, {0, 2}},
        {3, {1, 0}},   // a line's full length lands on the next line
        {4, {1, 0}},   // between the two units of one character: before it
        {5, {1, 4}}, {7, {2, 0}},
        {99, {2, 0}},  // clamped to the end
    };
    for (const auto& c : cases) EXPECT_EQ(locate_utf16(lines, c.offset), c.want) << c.offset;
}

TEST(Document, ReplaceRanges) {
    using V = std::vector<std::string>;
    struct Case {
        const char* text;
        TextEdit edit;
        Replaced want;
        V lines;
    } cases[] = {
        {"l0\nl1\nl2", {4, 0, "X"}, {1, 1, 0}, {"l0\n", "lX1\n", "l2"}},
        {"abcd\nz", {2, 0, "\n"}, {0, 2, 1}, {"ab\n", "cd\n", "z"}},
        {"ab\ncd", {2, 1, ""}, {0, 1, -1}, {"abcd"}},
        {"l0\nl1\nl2", {3, 3, ""}, {1, 1, -1}, {"l0\n", "l2"}},   // a whole line with its line feed
        {"ab", {50, 0, "!"}, {0, 1, 0}, {"ab!"}},                  // past the end appends
        {"a\n", {2, 0, "b"}, {1, 1, 0}, {"a\n", "b"}},             // the last, empty line
        {"a\n", {1, 1, "\n\n"}, {0, 3, 1}, {"a\n", "\n", ""}},
        {"\xF0\x9F\x98\x80z", {1, 2, "-"}, {0, 1, 0}, {"-"}},      // both ends inside the pair: before it
        {"ab", {0, UINT64_MAX, "x"}, {0, 1, 0}, {"x"}},            // a length that would overflow
    };
    for (const auto& c : cases) {
        auto lines = split_lines(c.text);
        EXPECT_EQ(replace_utf16_range(lines, c.edit), c.want) << c.text;
        EXPECT_EQ(texts(lines), c.lines) << c.text;
        for (const auto& l : lines) EXPECT_EQ(l.utf16_len, utf16_length(l.text));
    }
}

}  // namespace
}  // namespace hueloom::document
