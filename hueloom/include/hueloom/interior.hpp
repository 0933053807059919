// Highlighters that replace the grammar spans inside fenced code blocks of some languages.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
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

// What a highlighter keeps of one block between two highlights of it (its last syntax tree,
// say), so that highlighting the edited block again redoes only what the edit changed.
class BlockMemo {
public:
    virtual ~BlockMemo() = default;
};

// One highlight of a block within a time limit.
struct BlockAttempt {
    enum class Outcome : uint8_t { Done, Failed, Unfinished };
    Outcome outcome = Outcome::Failed;
    std::vector<InteriorSpan> spans;  // when Done
};

class FenceHighlighter {
public:
    virtual ~FenceHighlighter() = default;
    virtual bool supports(std::string_view lang) const = 0;
    // nullopt when the code cannot be highlighted (the grammar spans then stay).
    virtual std::optional<std::vector<InteriorSpan>> highlight(std::string_view lang, std::string_view code) const = 0;
    // The same result as `highlight`, reusing and then replacing what `memo` holds of the
    // block's previous code; an empty memo is filled.
    virtual std::optional<std::vector<InteriorSpan>> highlight_block(std::string_view lang, std::string_view code,
                                                                     std::unique_ptr<BlockMemo>& memo) const {
        (void)memo;
        return highlight(lang, code);
    }
    // As `highlight_block`, stopping once `limit` has passed (zero: no limit). Unfinished then;
    // a later call tries again.
    virtual BlockAttempt highlight_block_within(std::string_view lang, std::string_view code,
                                                std::unique_ptr<BlockMemo>& memo,
                                                std::chrono::microseconds limit) const {
        (void)limit;
        auto spans = highlight_block(lang, code, memo);
        if (!spans) return {};
        return {BlockAttempt::Outcome::Done, std::move(*spans)};
    }
};

}  // namespace hueloom::interior
