/*
 * Parses theme selectors such as "a b - c, d" and scores them against a stack of scope names
 * ordered from outermost to innermost. parse() splits the text into alternatives and turns each
 * into a required path plus excluded paths; one unreadable alternative rejects the whole selector.
 * match() then tries every alternative with match_path() and returns the best score among those
 * that no exclusion rules out. Scores compare from the innermost element outwards, so depth in the
 * stack counts before the detail of a name.
 */
#include "hueloom/selector.hpp"

namespace hueloom::selector {

namespace {

bool scope_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-' || c == '+' || c == '#' || c == '*' || static_cast<unsigned char>(c) >= 0x80;
}

// The views point into `text`, which must outlive them. Blank text gives an empty list with `ok`
// untouched; a character outside scope_char() clears `ok`.
std::vector<std::string_view> words(std::string_view text, bool& ok) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            ++i;
            continue;
        }
        size_t start = i;
        while (i < text.size() && scope_char(text[i])) ++i;
        if (i == start) {
            ok = false;
            return {};
        }
        out.push_back(text.substr(start, i - start));
    }
    return out;
}

// The pieces between top-level "," or "|" (an empty text has none).
std::vector<std::string_view> split_alternatives(std::string_view text) {
    std::vector<std::string_view> out;
    if (text.empty()) return out;
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        // A comma is imagined after the last character, so the final piece is emitted by the same
        // branch, even inside an unclosed parenthesis. "a," therefore gives "a" and an empty
        // piece, which parse_alternative() refuses.
        char c = i < text.size() ? text[i] : ',';
        if (c == '(') ++depth;
        else if (c == ')') --depth;
        else if ((c == ',' || c == '|') && (depth == 0 || i == text.size())) {
            out.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

std::optional<Alternative> parse_alternative(std::string_view text) {
    Alternative alt;
    size_t first = text.find_first_not_of(" \t\n");
    // Only a one-letter prefix directly followed by a colon sets the priority, so "L:a" gives -1
    // and "R:a" gives 1.
    if (first != std::string_view::npos && text.size() >= first + 2 && text[first + 1] == ':' &&
        (text[first] == 'L' || text[first] == 'R')) {
        alt.priority = text[first] == 'L' ? -1 : 1;
        text.remove_prefix(first + 2);
    }
    // "- (a, b c)" excludes each path of the group: a stack matching none of them.
    std::string_view group;
    if (size_t open = text.find('('); open != std::string_view::npos) {
        size_t close = text.find(')', open);
        if (close == std::string_view::npos || text.find_first_not_of(" \t\n", close + 1) != std::string_view::npos)
            return std::nullopt;
        std::string_view before = text.substr(0, open);
        size_t dash = before.find_last_not_of(" \t\n");
        // A group is accepted only straight after a dash. In "a - (b, c d)" the path keeps "a",
        // and the group becomes two exclusions, "b" and "c d".
        if (dash == std::string_view::npos || before[dash] != '-') return std::nullopt;
        group = text.substr(open + 1, close - open - 1);
        text = before.substr(0, dash);
    }
    bool ok = true;
    auto ws = words(text, ok);
    if (!ok || ws.empty()) return std::nullopt;
    for (auto piece : split_alternatives(group)) {
        auto ex = words(piece, ok);
        if (!ok || ex.empty()) return std::nullopt;
        alt.excludes.emplace_back();
        for (auto w : ex) alt.excludes.back().elements.emplace_back(w);
    }
    Path* current = &alt.path;
    for (auto w : ws) {
        // A dash inside a word, as in "a-b", belongs to the name. A leading one starts a new
        // exclusion that takes the following words too: "a -b c" excludes the path "b c".
        if (w[0] == '-') {  // "- a" and "-a" both exclude
            if (current->elements.empty()) return std::nullopt;
            alt.excludes.emplace_back();
            current = &alt.excludes.back();
            w.remove_prefix(1);
            if (w.empty()) continue;
        }
        current->elements.emplace_back(w);
    }
    // A dash with nothing after it leaves the last path empty and is refused.
    if (current->elements.empty() || alt.path.elements.empty()) return std::nullopt;
    return alt;
}

unsigned dot_parts(std::string_view s) {
    unsigned n = 1;
    for (char c : s)
        if (c == '.') ++n;
    return n;
}

// Matches the path against the stack, innermost element against the deepest scope it can.
// Greedy is enough: a deeper match of a later element leaves more room for earlier ones.
std::optional<Score> match_path(const Path& path, const std::vector<std::string_view>& stack) {
    Score score;
    size_t limit = stack.size();
    for (size_t k = path.elements.size(); k-- > 0;) {
        const auto& element = path.elements[k];
        bool found = false;
        while (limit > 0) {
            --limit;
            if (element == "*" || prefix_matches(element, stack[limit])) {
                // Depth outweighs detail: "string.quoted" found at index 1 scores 2 * 256 + 2 =
                // 514, while "*" there scores 512.
                score.push_back(unsigned(limit + 1) * 256u + (element == "*" ? 0u : dot_parts(element)));
                found = true;
                break;
            }
        }
        if (!found) return std::nullopt;
    }
    return score;
}

}  // namespace

// The match must end at a dot or at the end: "string" fits "string.quoted" but not "strings".
bool prefix_matches(std::string_view element, std::string_view scope) {
    if (scope.size() < element.size() || scope.compare(0, element.size(), element) != 0) return false;
    return scope.size() == element.size() || scope[element.size()] == '.';
}

std::optional<Selector> parse(std::string_view text) {
    if (text.empty()) return std::nullopt;
    Selector sel;
    for (auto piece : split_alternatives(text)) {
        auto alt = parse_alternative(piece);
        if (!alt) return std::nullopt;
        sel.alternatives.push_back(std::move(*alt));
    }
    return sel;
}

std::optional<Match> match(const Selector& selector, const std::vector<std::string_view>& stack) {
    std::optional<Match> best;
    for (const auto& alt : selector.alternatives) {
        auto score = match_path(alt.path, stack);
        if (!score) continue;
        bool excluded = false;
        for (const auto& ex : alt.excludes)
            if (match_path(ex, stack)) excluded = true;
        if (excluded) continue;
        // The strict comparison leaves a tie with the earlier alternative.
        if (!best || *score > best->score) best = Match{std::move(*score), alt.priority};
    }
    return best;
}

}  // namespace hueloom::selector
