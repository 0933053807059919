// The bytes a pattern's match can begin with: a pattern that cannot match empty and whose first
// character is one of a few bytes cannot match a stretch of line without one of them, so the
// regex call can be left out. Worked out conservatively from the pattern's text: anything the
// reading does not know (back-references, Unicode classes in the lead, extended syntax) allows
// every byte.
#pragma once

#include <bitset>
#include <string_view>

namespace hueloom::grammar {

class FirstBytes {
public:
    // Every byte, and so no filtering.
    FirstBytes() { bytes_.set(); }
    explicit FirstBytes(std::bitset<256> bytes) : bytes_(bytes) {}

    bool filters() const { return !bytes_.all(); }
    bool may_begin_with(unsigned char c) const { return bytes_.test(c); }
    // Whether a match can begin anywhere in `text`.
    bool may_begin_in(std::string_view text) const {
        for (char c : text)
            if (bytes_.test(static_cast<unsigned char>(c))) return true;
        return false;
    }

private:
    std::bitset<256> bytes_;
};

FirstBytes first_bytes(std::string_view pattern);

}  // namespace hueloom::grammar
