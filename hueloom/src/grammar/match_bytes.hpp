// The bytes a pattern's match needs: the ones it can begin with, and sets of which it must hold
// a byte at or after its start (a mandatory literal, class or look-ahead). A line that lacks
// them past the search start cannot hold a match, so the regex call can be left out. Worked out
// conservatively from the pattern's text: anything the reading does not know (Unicode classes
// in the lead, extended syntax, conditionals) allows every byte and needs nothing.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string_view>
#include <vector>

namespace hueloom::grammar {

struct ByteSet {
    std::array<uint64_t, 4> words{};

    static ByteSet of(const std::bitset<256>& bits);
    bool has(unsigned char c) const { return (words[c >> 6] >> (c & 63)) & 1; }
};

// Where each byte of one line last occurs, so that "is one of these bytes at or after `from`"
// costs a look per byte the line and the set share rather than a pass over the line.
class LineBytes {
public:
    void index(std::string_view line);
    bool any_at_or_after(const ByteSet& set, int from) const {
        for (size_t w = 0; w < 4; ++w) {
            for (uint64_t bits = set.words[w] & present_.words[w]; bits; bits &= bits - 1)
                if (last_[w * 64 + size_t(__builtin_ctzll(bits))] >= from) return true;
        }
        return false;
    }
    // Whether every byte of the line is ASCII.
    bool ascii() const { return (present_.words[2] | present_.words[3]) == 0; }

private:
    ByteSet present_;
    std::array<int32_t, 256> last_;  // read only where present_ has the byte
};

class MatchBytes {
public:
    // Every byte, and so no filtering.
    MatchBytes() = default;
    MatchBytes(const std::bitset<256>& first, const std::vector<std::bitset<256>>& needs);

    bool filters() const { return first_filters_ || !needs_.empty(); }
    // True when a match consumes at least one byte, which is one of the first bytes.
    bool first_filters() const { return first_filters_; }
    bool may_begin_with(unsigned char c) const { return !first_filters_ || first_.has(c); }
    // Whether a search from `from` on the indexed line can find a match.
    bool may_match_from(const LineBytes& line, int from) const {
        return (!first_filters_ || line.any_at_or_after(first_, from)) && needs_met_from(line, from);
    }
    // Whether a match can begin exactly at `from`, where the line holds `first`.
    bool may_match_at(const LineBytes& line, int from, unsigned char first) const {
        return may_begin_with(first) && needs_met_from(line, from);
    }
    // Whether the indexed line holds, at or after `from`, a byte of each set a match needs.
    bool needs_met_from(const LineBytes& line, int from) const {
        for (const auto& need : needs_)
            if (!line.any_at_or_after(need, from)) return false;
        return true;
    }

private:
    bool first_filters_ = false;
    ByteSet first_;
    std::vector<ByteSet> needs_;  // narrowest first
};

MatchBytes match_bytes(std::string_view pattern);

}  // namespace hueloom::grammar
