#include "prefix_guards.hpp"

#include <algorithm>

#include "pattern_walk.hpp"

namespace hueloom::grammar {

namespace {

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Reads one token of a pattern from `i`; false when the token cannot be restated elsewhere.
class AtomReader {
public:
    explicit AtomReader(std::string_view s) : s_(s) {}

    bool done() const { return i_ >= s_.size(); }

    // One atom with its quantifiers; nullopt when it cannot be restated (the reader then stops).
    std::optional<std::string> next() {
        const size_t start = i_;
        std::string atom;
        const char c = s_[i_];
        if (c == '|' || c == ')') return std::nullopt;
        if (c == '\\') {
            if (!escape()) return std::nullopt;
            atom = std::string(s_.substr(start, i_ - start));
        } else if (c == '[') {
            if (!char_class()) return std::nullopt;
            atom = std::string(s_.substr(start, i_ - start));
        } else if (c == '(') {
            auto group_text = group();
            if (!group_text) return std::nullopt;
            atom = std::move(*group_text);
        } else if (c == '*' || c == '+' || c == '?' || interval_at(i_)) {
            return std::nullopt;  // a quantifier with nothing before it
        } else {
            ++i_;
            while (i_ < s_.size() && (static_cast<unsigned char>(s_[i_]) & 0xC0) == 0x80) ++i_;  // one UTF-8 character
            atom = std::string(s_.substr(start, i_ - start));
        }
        const size_t quant_start = i_;
        quantifiers();
        atom += s_.substr(quant_start, i_ - quant_start);
        return atom;
    }

private:
    std::string_view s_;
    size_t i_ = 0;

    // A back-reference, a subexpression call, \K and the control-key escapes change meaning
    // or group numbers when restated; the rest are read whole so a cut never falls inside one.
    bool escape() {
        if (i_ + 1 >= s_.size()) return false;
        const char e = s_[i_ + 1];
        i_ += 2;
        if ((e >= '1' && e <= '9') || e == 'k' || e == 'g' || e == 'K' || e == 'c' || e == 'C' || e == 'M')
            return false;
        if ((e == 'x' || e == 'p' || e == 'P' || e == 'o') && i_ < s_.size() && s_[i_] == '{') {
            size_t close = s_.find('}', i_);
            if (close == std::string_view::npos) return false;
            i_ = close + 1;
        } else if (e == 'x') {
            for (int n = 0; n < 2 && i_ < s_.size() && is_hex(s_[i_]); ++n) ++i_;
        } else if (e == 'u') {
            for (int n = 0; n < 4 && i_ < s_.size() && is_hex(s_[i_]); ++n) ++i_;
        } else if (e == '0') {
            for (int n = 0; n < 2 && i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '7'; ++n) ++i_;
        } else if (static_cast<unsigned char>(e) >= 0x80) {
            while (i_ < s_.size() && (static_cast<unsigned char>(s_[i_]) & 0xC0) == 0x80) ++i_;
        }
        return true;
    }

    // A bracket expression, nested classes included; a "]" right after the opening is literal.
    bool char_class() {
        int depth = 0;
        while (i_ < s_.size()) {
            const char c = s_[i_];
            if (c == '\\') {
                if (!escape()) return false;
                continue;
            }
            if (c == '[') {
                ++depth;
                ++i_;
                if (i_ < s_.size() && s_[i_] == '^') ++i_;
                if (i_ < s_.size() && s_[i_] == ']') ++i_;
                continue;
            }
            ++i_;
            if (c == ']' && --depth == 0) return true;
        }
        return false;
    }

    // A parenthesised group; a plain capture group is written as a non-capturing one.
    std::optional<std::string> group() {
        const size_t start = i_;
        std::string_view head = s_.substr(start);
        size_t body = 1;
        if (head.starts_with("(?")) {
            const bool plain_kind = head.starts_with("(?:") || head.starts_with("(?=") || head.starts_with("(?!") ||
                                    head.starts_with("(?<=") || head.starts_with("(?<!") || head.starts_with("(?>");
            if (!plain_kind && !option_group(head)) return std::nullopt;
            body = 0;  // kept as written
        }
        ++i_;
        int depth = 1;
        while (i_ < s_.size()) {
            const char c = s_[i_];
            if (c == '\\') {
                if (!escape()) return std::nullopt;
                continue;
            }
            if (c == '[') {
                if (!char_class()) return std::nullopt;
                continue;
            }
            if (c == '(') {
                std::string_view inner = s_.substr(i_);
                // Named groups and conditionals inside are refused like at the top level.
                if (inner.starts_with("(?<") && !inner.starts_with("(?<=") && !inner.starts_with("(?<!"))
                    return std::nullopt;
                if (inner.starts_with("(?'") || inner.starts_with("(?P") || inner.starts_with("(?(")) return std::nullopt;
                ++depth;
            } else if (c == ')' && --depth == 0) {
                ++i_;
                std::string text(s_.substr(start, i_ - start));
                if (body == 1) text = "(?:" + text.substr(1);
                return text;
            }
            ++i_;
        }
        return std::nullopt;
    }

    // "(?i:" and "(?i-mx:" scope their options to the group; a bare "(?i)" changes the rest of
    // the pattern and is refused.
    static bool option_group(std::string_view head) {
        size_t j = 2;
        while (j < head.size() && std::string_view("imx-").find(head[j]) != std::string_view::npos) ++j;
        return j > 2 && j < head.size() && head[j] == ':';
    }

    void quantifiers() {
        while (i_ < s_.size()) {
            const char c = s_[i_];
            if (c == '*' || c == '+' || c == '?') {
                ++i_;
                continue;
            }
            if (size_t n = interval_at(i_)) {
                i_ += n;
                continue;
            }
            return;
        }
    }

    // The length of a "{n}", "{n,}", "{,m}" or "{n,m}" count at `at`, else 0 (a literal "{").
    size_t interval_at(size_t at) const {
        if (at >= s_.size() || s_[at] != '{') return 0;
        size_t j = at + 1;
        bool digits = false, comma = false;
        while (j < s_.size() && ((s_[j] >= '0' && s_[j] <= '9') || (s_[j] == ',' && !comma))) {
            if (s_[j] == ',') comma = true;
            else digits = true;
            ++j;
        }
        return digits && j < s_.size() && s_[j] == '}' ? j + 1 - at : 0;
    }
};

bool has_top_level_alternative(std::string_view s) {
    int depth = 0;
    return walk_outside_classes(s, [&](size_t i) {
        if (s[i] == '(') ++depth;
        else if (s[i] == ')') --depth;
        return s[i] == '|' && depth == 0;
    });
}

// "(?:X)" with X one atom of its own is written X, so that "([ ]{0,3})" and "[ ]{0,3}" are
// seen as the same atom. Escapes that read following digits stay wrapped: unwrapped, the next
// atom's digits would join them.
std::string unwrap_single(std::string atom) {
    if (!atom.starts_with("(?:") || atom.back() != ')') return atom;
    std::string_view inner = std::string_view(atom).substr(3, atom.size() - 4);
    if (inner.empty() || has_top_level_alternative(inner)) return atom;
    if (inner[0] == '\\' && inner.size() > 1 && std::string_view("xuo0").find(inner[1]) != std::string_view::npos)
        return atom;
    AtomReader reader(inner);
    auto first = reader.next();
    if (!first || !reader.done()) return atom;
    return std::string(inner);
}

// An atom that matches the empty string wherever it is tried guards nothing.
bool may_be_empty(std::string_view atom) {
    if (atom.ends_with("*") || atom.ends_with("?") || atom.ends_with("*?") || atom.ends_with("*+")) return true;
    auto brace = atom.rfind('{');
    if (brace != std::string_view::npos && atom.back() == '}' && brace + 1 < atom.size())
        return atom[brace + 1] == '0' || atom[brace + 1] == ',';
    return false;
}

size_t common_run(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    size_t n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
    return n;
}

// The guard of members [first, last) sharing `run` atoms; nullopt when it could never fail
// where its members are tried.
std::optional<std::string> guard_source(const std::vector<std::vector<std::string>>& atoms, size_t first, size_t last,
                                        size_t run) {
    const auto& lead = atoms[first];
    std::string source;
    bool selective = false;
    for (size_t k = 0; k < run; ++k) {
        source += lead[k];
        if (k > 0 && !may_be_empty(lead[k])) selective = true;
    }
    std::string ahead;
    bool every_member_narrows = true;
    for (size_t m = first; m < last && every_member_narrows; ++m) {
        if (atoms[m].size() <= run || may_be_empty(atoms[m][run])) {
            every_member_narrows = false;
            break;
        }
        ahead += (ahead.empty() ? "" : "|") + std::string("(?:") + atoms[m][run] + ")";
    }
    if (every_member_narrows) {
        source += "(?=" + ahead + ")";
        selective = true;
    }
    if (!selective) return std::nullopt;
    return source;
}

}  // namespace

std::vector<std::string> restatable_atoms(std::string_view pattern) {
    std::vector<std::string> out;
    if (has_top_level_alternative(pattern)) return out;
    AtomReader reader(pattern);
    while (!reader.done()) {
        auto atom = reader.next();
        if (!atom) break;
        out.push_back(unwrap_single(std::move(*atom)));
    }
    return out;
}

std::vector<PrefixGuard> plan_prefix_guards(const std::vector<std::optional<std::string_view>>& patterns) {
    std::vector<std::vector<std::string>> atoms(patterns.size());
    for (size_t i = 0; i < patterns.size(); ++i)
        if (patterns[i]) atoms[i] = restatable_atoms(*patterns[i]);

    std::vector<PrefixGuard> guards;
    size_t i = 0;
    while (i < patterns.size()) {
        if (atoms[i].empty()) {
            ++i;
            continue;
        }
        // Grow the group while the shared run does not shrink below what its first two share.
        size_t run = atoms[i].size(), j = i + 1;
        for (; j < patterns.size() && !atoms[j].empty(); ++j) {
            const size_t shared = std::min(run, common_run(atoms[i], atoms[j]));
            if (shared == 0 || (j > i + 1 && shared < run)) break;
            run = shared;
        }
        if (j - i < 2) {
            ++i;
            continue;
        }
        auto source = guard_source(atoms, i, j, run);
        if (!source) {
            ++i;  // try the group that starts one later
            continue;
        }
        PrefixGuard g{std::move(*source), {}};
        for (size_t m = i; m < j; ++m) g.members.push_back(m);
        guards.push_back(std::move(g));
        i = j;
    }
    return guards;
}

}  // namespace hueloom::grammar
