#include "match_bytes.hpp"

#include <algorithm>
#include <cctype>
#include <optional>

namespace hueloom::grammar {

ByteSet ByteSet::of(const std::bitset<256>& bits) {
    ByteSet set;
    for (size_t c = 0; c < 256; ++c)
        if (bits.test(c)) set.words[c >> 6] |= uint64_t(1) << (c & 63);
    return set;
}

void LineBytes::index(std::string_view line) {
    present_ = ByteSet{};
    for (size_t i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        present_.words[c >> 6] |= uint64_t(1) << (c & 63);
        last_[c] = int32_t(i);
    }
}

namespace {

using Bytes = std::bitset<256>;
// Sets of which a match holds at least one byte each, at or after where it begins.
using Needs = std::vector<Bytes>;

// What a piece of pattern can begin with: its possible first bytes, and whether it can match
// without consuming anything (then what follows it can supply the first byte); and what every
// match of it holds.
struct Start {
    Bytes bytes;
    bool nullable = true;
    Needs needs;
};

bool fewer_bytes(const Bytes& a, const Bytes& b) { return a.count() < b.count(); }

// Leaving a need out only filters less; a set of every byte filters nothing.
void keep_narrowest(Needs& needs, size_t n) {
    Needs distinct;
    for (const auto& need : needs)
        if (!need.all() && std::find(distinct.begin(), distinct.end(), need) == distinct.end()) distinct.push_back(need);
    std::stable_sort(distinct.begin(), distinct.end(), fewer_bytes);
    if (distinct.size() > n) distinct.resize(n);
    needs = std::move(distinct);
}

const Bytes& narrowest(const Needs& needs) { return *std::min_element(needs.begin(), needs.end(), fewer_bytes); }

Bytes high_bytes() {
    Bytes b;
    for (int c = 0x80; c < 0x100; ++c) b.set(size_t(c));
    return b;
}

Bytes range(char from, char to) {
    Bytes b;
    for (int c = static_cast<unsigned char>(from); c <= static_cast<unsigned char>(to); ++c) b.set(size_t(c));
    return b;
}

Bytes of(std::string_view chars) {
    Bytes b;
    for (char c : chars) b.set(static_cast<unsigned char>(c));
    return b;
}

// Any character of a Unicode class can be multi-byte, so each class also allows every lead byte.
Bytes digit_class() { return range('0', '9') | high_bytes(); }
Bytes word_class() { return range('0', '9') | range('a', 'z') | range('A', 'Z') | of("_") | high_bytes(); }
Bytes space_class() { return of(" \t\n\v\f\r") | high_bytes(); }
Bytes hex_class() { return range('0', '9') | range('a', 'f') | range('A', 'F') | high_bytes(); }

// Thrown inside the reader where it meets something it does not know; the pattern then allows
// every byte.
struct Unknown {};

class Reader {
public:
    explicit Reader(std::string_view s) : s_(s) {}

    Start pattern() {
        Start lead = alternation(false, true);
        if (i_ != s_.size()) throw Unknown{};
        return lead;
    }

private:
    std::string_view s_;
    size_t i_ = 0;

    bool at(char c) const { return i_ < s_.size() && s_[i_] == c; }
    bool starts(std::string_view p) const { return s_.substr(i_).starts_with(p); }

    // `care` is false once the first byte is settled: what follows is only read past.
    // A match takes one alternative, so it holds a byte of the union of one need from each.
    Start alternation(bool fold, bool care) {
        Start out = sequence(fold, care);
        if (!at('|')) return out;
        std::optional<Bytes> any_of;
        if (!out.needs.empty()) any_of = narrowest(out.needs);
        while (at('|')) {
            ++i_;
            Start next = sequence(fold, care);
            out.bytes |= next.bytes;
            out.nullable = out.nullable || next.nullable;
            if (next.needs.empty()) any_of.reset();
            else if (any_of) *any_of |= narrowest(next.needs);
        }
        out.needs.clear();
        if (any_of) out.needs.push_back(*any_of);
        return out;
    }

    // Stops at "|" or ")".
    Start sequence(bool fold, bool care) {
        Start out;
        while (i_ < s_.size() && !at('|') && !at(')')) {
            if (skip_bare_options()) continue;
            Start a = atom(fold, care && out.nullable);
            if (quantifier_allows_zero()) {
                a.nullable = true;
                a.needs.clear();
            }
            if (out.nullable) {
                out.bytes |= a.bytes;
                out.nullable = a.nullable;
            }
            out.needs.insert(out.needs.end(), a.needs.begin(), a.needs.end());
            // A long literal keeps its few narrowest.
            if (out.needs.size() > 8) keep_narrowest(out.needs, 4);
        }
        return out;
    }

    // "(?m)", "(?-i)" and the like. One that turns case folding on reaches into the following
    // alternatives too, so it is not followed; turning it off only narrows what matches.
    bool skip_bare_options() {
        if (!starts("(?")) return false;
        size_t j = i_ + 2;
        while (j < s_.size() && std::string_view("imx-").find(s_[j]) != std::string_view::npos) ++j;
        if (j == i_ + 2 || j >= s_.size() || s_[j] != ')') return false;
        bool on = true;
        for (size_t k = i_ + 2; k < j; ++k) {
            if (s_[k] == '-') on = false;
            if (s_[k] == 'x') throw Unknown{};  // extended syntax reads the rest differently
            if (s_[k] == 'i' && on) throw Unknown{};
        }
        i_ = j + 1;
        return true;
    }

    // Reads "*", "+", "?" and counts after an atom; true when together they may allow zero
    // repeats. Only "+?" (lazy, at least one) is read as not optional.
    bool quantifier_allows_zero() {
        bool zero = false;
        char prev = 0;
        while (i_ < s_.size()) {
            const char c = s_[i_];
            if (c == '*' || (c == '?' && prev != '+')) zero = true;
            if (c == '*' || c == '+' || c == '?') {
                ++i_;
                prev = c;
            } else if (auto min = interval()) {
                zero = zero || *min == 0;
                prev = '}';
            } else {
                break;
            }
        }
        return zero;
    }

    // A "{n}", "{n,}", "{,m}" or "{n,m}" count: its minimum (Oniguruma reads "{n,m}" with n above m
    // as at least m); nullopt for a literal "{".
    std::optional<int> interval() {
        if (!at('{')) return std::nullopt;
        size_t j = i_ + 1;
        int low = 0, high = 0;
        bool digits = false, comma = false, high_digits = false;
        while (j < s_.size() && ((s_[j] >= '0' && s_[j] <= '9') || (s_[j] == ',' && !comma))) {
            if (s_[j] == ',') {
                comma = true;
            } else {
                int& n = comma ? high : low;
                n = std::min(n * 10 + (s_[j] - '0'), 100000);
                digits = true;
                high_digits = high_digits || comma;
            }
            ++j;
        }
        if (!digits || j >= s_.size() || s_[j] != '}') return std::nullopt;
        i_ = j + 1;
        return high_digits ? std::min(low, high) : low;
    }

    Start consuming(Bytes b) { return Start{b, false, b.all() ? Needs{} : Needs{b}}; }
    static Start empty() { return Start{}; }

    Start literal(unsigned char c, bool fold) {
        Bytes b;
        b.set(c);
        if (fold) {
            if (c >= 'a' && c <= 'z') b.set(size_t(c - 'a' + 'A'));
            if (c >= 'A' && c <= 'Z') b.set(size_t(c - 'A' + 'a'));
            b |= high_bytes();  // such as the Kelvin sign for k
        }
        return consuming(b);
    }

    Start atom(bool fold, bool care) {
        const char c = s_[i_];
        if (c == '(') return group(fold, care);
        if (c == '[') return consuming(char_class(fold));
        if (c == '\\') return escape(fold, care);
        if (c == '^' || c == '$') {
            ++i_;
            return empty();
        }
        if (c == '.') {
            ++i_;
            return consuming(Bytes().set());
        }
        if (c == '*' || c == '+' || c == '?') throw Unknown{};
        if (c == '{' && interval()) throw Unknown{};
        ++i_;
        if (static_cast<unsigned char>(c) >= 0x80) {
            while (i_ < s_.size() && (static_cast<unsigned char>(s_[i_]) & 0xC0) == 0x80) ++i_;
            if (fold) throw Unknown{};  // a folded non-ASCII letter can match ASCII ("ß", "ss")
            return consuming(high_bytes());
        }
        return literal(static_cast<unsigned char>(c), fold);
    }

    Start group(bool fold, bool care) {
        ++i_;  // "("
        bool zero_width = false, ahead = false;
        if (at('?')) {
            if (starts("?:") || starts("?>")) {
                i_ += 2;
            } else if (starts("?=") || starts("?!")) {
                ahead = starts("?=");
                i_ += 2;
                zero_width = true;
            } else if (starts("?<=") || starts("?<!")) {
                i_ += 3;
                zero_width = true;
            } else if (starts("?<") || starts("?'") || starts("?P<")) {
                const char close = starts("?'") ? '\'' : '>';
                size_t end = s_.find(close, i_ + 2);
                if (end == std::string_view::npos) throw Unknown{};
                i_ = end + 1;
            } else if (starts("?#")) {
                size_t end = s_.find(')', i_);
                if (end == std::string_view::npos) throw Unknown{};
                i_ = end + 1;
                return empty();
            } else {
                fold = scoped_options(fold);
            }
        }
        Start inner = alternation(fold, care && !zero_width);
        if (!at(')')) throw Unknown{};
        ++i_;
        if (!zero_width) return inner;
        // What a look-ahead needs lies at or after the match start too; a look-behind's need
        // not, and a negative one's holds nothing.
        Start out = empty();
        if (ahead) out.needs = std::move(inner.needs);
        return out;
    }

    // "?i:", "?-i:", "?im-x:" before a group's body: case folding inside it.
    bool scoped_options(bool fold) {
        ++i_;  // "?"
        bool on = true;
        while (i_ < s_.size() && s_[i_] != ':') {
            switch (s_[i_]) {
                case '-': on = false; break;
                case 'i': fold = on; break;
                case 'm': break;
                default: throw Unknown{};  // "x", conditionals, absent groups, ...
            }
            ++i_;
        }
        if (!at(':')) throw Unknown{};
        ++i_;
        return fold;
    }

    Start escape(bool fold, bool care) {
        if (i_ + 1 >= s_.size()) throw Unknown{};
        const char e = s_[i_ + 1];
        i_ += 2;
        switch (e) {
            case 'b': case 'B': case 'A': case 'z': case 'Z': case 'G': case 'K': return empty();
            case 'd': return consuming(digit_class());
            case 'w': return consuming(word_class());
            case 's': return consuming(space_class());
            case 'h': return consuming(hex_class());
            case 'n': return literal('\n', false);
            case 't': return literal('\t', false);
            case 'r': return literal('\r', false);
            case 'f': return literal('\f', false);
            case 'v': return literal('\v', false);
            case 'e': return literal('\x1b', false);
            case 'a': return literal('\a', false);
            case 'D': case 'W': case 'S': case 'H': case 'R': case 'X': case 'N': case 'O':
                return consuming(Bytes().set());
            case 'p': case 'P': case 'x': case 'o': case 'u': case '0':
                skip_code(e);
                return consuming(Bytes().set());
            default: break;
        }
        // A back-reference or a call can begin with any byte or match empty: only read past once
        // the first byte is settled. Control escapes are not worth reading.
        if (!care && e >= '1' && e <= '9') {
            while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
            return empty();
        }
        if (!care && (e == 'k' || e == 'g') && (at('<') || at('\''))) {
            size_t end = s_.find(at('<') ? '>' : '\'', i_ + 1);
            if (end == std::string_view::npos) throw Unknown{};
            i_ = end + 1;
            return empty();
        }
        if ((e >= '1' && e <= '9') || (e >= 'a' && e <= 'z') || (e >= 'A' && e <= 'Z')) throw Unknown{};
        if (static_cast<unsigned char>(e) >= 0x80) throw Unknown{};
        return literal(static_cast<unsigned char>(e), fold);
    }

    // The rest of "\p{..}", "\x{..}", "\xHH", "\uHHHH", "\0oo".
    void skip_code(char e) {
        if (at('{')) {
            size_t end = s_.find('}', i_);
            if (end == std::string_view::npos) throw Unknown{};
            i_ = end + 1;
            return;
        }
        if (e == 'p' || e == 'P') throw Unknown{};
        const int digits = e == 'u' ? 4 : 2;
        for (int n = 0; n < digits && i_ < s_.size() && std::isxdigit(static_cast<unsigned char>(s_[i_])); ++n) ++i_;
    }

    // "[:alpha:]" and the like inside a bracket expression. As Oniguruma reads them on UTF-8 text,
    // each takes Unicode characters too, so every lead byte is allowed.
    Bytes posix_bracket(bool fold) {
        const size_t end = s_.find(":]", i_ + 2);
        if (end == std::string_view::npos) throw Unknown{};
        const std::string_view name = s_.substr(i_ + 2, end - i_ - 2);
        i_ = end + 2;
        Bytes b;
        if (name == "alpha") b = range('a', 'z') | range('A', 'Z');
        else if (name == "alnum") b = range('a', 'z') | range('A', 'Z') | range('0', '9');
        else if (name == "digit") b = range('0', '9');
        else if (name == "xdigit") b = hex_class();
        else if (name == "upper") b = range('A', 'Z') | (fold ? range('a', 'z') : Bytes());
        else if (name == "lower") b = range('a', 'z') | (fold ? range('A', 'Z') : Bytes());
        else if (name == "space") b = space_class();
        else if (name == "blank") b = of(" \t");
        else if (name == "word") b = word_class();
        else if (name == "punct") b = range('!', '/') | range(':', '@') | range('[', '`') | range('{', '~');
        else if (name == "graph") b = range('!', '~');
        else if (name == "print") b = range(' ', '~');
        else if (name == "cntrl") b = range('\0', '\x1f') | of("\x7f");
        else throw Unknown{};  // "ascii", negated names and the rest
        return b | high_bytes();
    }

    // A bracket expression: the bytes its first character can begin with.
    Bytes char_class(bool fold) {
        ++i_;  // "["
        const bool negated = at('^');
        if (negated) ++i_;
        Bytes in;
        if (at(']')) throw Unknown{};  // a leading "]": left to the engine's own reading
        while (i_ < s_.size() && !at(']')) {
            if (starts("&&")) throw Unknown{};  // intersections
            if (starts("[:")) {
                in |= posix_bracket(fold);
                continue;
            }
            if (at('[')) {
                in |= char_class(fold);  // a nested class adds its own characters
                continue;
            }
            unsigned char lo;
            if (at('\\')) {
                if (i_ + 1 >= s_.size()) throw Unknown{};
                const char e = s_[i_ + 1];
                i_ += 2;
                switch (e) {
                    case 'd': in |= digit_class(); continue;
                    case 'w': in |= word_class(); continue;
                    case 's': in |= space_class(); continue;
                    case 'h': in |= hex_class(); continue;
                    case 'n': lo = '\n'; break;
                    case 't': lo = '\t'; break;
                    case 'r': lo = '\r'; break;
                    case 'f': lo = '\f'; break;
                    case 'v': lo = '\v'; break;
                    default:
                        if ((e >= '0' && e <= '9') || (e >= 'a' && e <= 'z') || (e >= 'A' && e <= 'Z') ||
                            static_cast<unsigned char>(e) >= 0x80)
                            throw Unknown{};
                        lo = static_cast<unsigned char>(e);
                }
            } else {
                lo = static_cast<unsigned char>(s_[i_++]);
                if (lo >= 0x80) {
                    while (i_ < s_.size() && (static_cast<unsigned char>(s_[i_]) & 0xC0) == 0x80) ++i_;
                    if (fold) throw Unknown{};
                    in |= high_bytes();
                    if (at('-') && i_ + 1 < s_.size() && s_[i_ + 1] != ']') throw Unknown{};
                    continue;
                }
            }
            unsigned char hi = lo;
            if (at('-') && i_ + 1 < s_.size() && s_[i_ + 1] != ']') {
                ++i_;
                if (at('\\') || static_cast<unsigned char>(s_[i_]) >= 0x80 || at('[')) throw Unknown{};
                hi = static_cast<unsigned char>(s_[i_++]);
                if (hi < lo) throw Unknown{};
            }
            for (unsigned c = lo; c <= hi; ++c) in |= literal(static_cast<unsigned char>(c), fold).bytes;
        }
        if (!at(']')) throw Unknown{};
        ++i_;
        // A negated class matches every other character, multi-byte ones included.
        return negated ? ~in | high_bytes() : in;
    }
};

}  // namespace

MatchBytes::MatchBytes(const std::bitset<256>& first, const std::vector<std::bitset<256>>& needs)
    : first_filters_(!first.all()), first_(ByteSet::of(first)) {
    Needs kept = needs;
    // A few narrow needs settle nearly every line; more only cost the looking.
    keep_narrowest(kept, 3);
    for (const auto& need : kept) needs_.push_back(ByteSet::of(need));
}

MatchBytes match_bytes(std::string_view pattern) {
    try {
        Start lead = Reader(pattern).pattern();
        return MatchBytes(lead.nullable ? Bytes().set() : lead.bytes, lead.needs);
    } catch (const Unknown&) {
        return MatchBytes();
    }
}

}  // namespace hueloom::grammar
