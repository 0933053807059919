// Highlighters that replace the grammar spans inside fenced code blocks of some languages.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace hueloom::interior {

enum class Capture : uint8_t {
    Keyword,
    Function,
    Type,
    String,
    Number,
    Constant,
    Comment,
    Attribute,
    Parameter,
    Operator,
    Punctuation,
    Plain,
};

struct InteriorSpan {
    uint32_t start;  // byte offset in the code text
    uint32_t len;    // bytes
    Capture class_;
    bool operator==(const InteriorSpan&) const = default;
};

class FenceHighlighter {
public:
    virtual ~FenceHighlighter() = default;
    virtual bool supports(std::string_view lang) const = 0;
    // nullopt when the code cannot be highlighted (the grammar spans then stay).
    virtual std::optional<std::vector<InteriorSpan>> highlight(std::string_view lang, std::string_view code) const = 0;
};

}  // namespace hueloom::interior
