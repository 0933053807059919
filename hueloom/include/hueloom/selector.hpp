// TextMate scope selectors: "a.b c, d - e", "f - (g, h i)", with L:/R: priorities for injections.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hueloom::selector {

// A descendant path: each element must prefix-match a scope, in order, outermost first.
struct Path {
    std::vector<std::string> elements;
};

struct Alternative {
    Path path;
    std::vector<Path> excludes;
    int priority = 0;  // -1 for "L:", +1 for "R:", 0 otherwise
};

struct Selector {
    std::vector<Alternative> alternatives;
};

// nullopt when the text is no selector (empty, stray characters, a dangling "-").
std::optional<Selector> parse(std::string_view text);

// Whether `element` equals `scope` or is a prefix of it ending at a dot.
bool prefix_matches(std::string_view element, std::string_view scope);

// A ranking of a match: compared lexicographically, larger is more specific.
using Score = std::vector<unsigned>;

// The best score of any alternative that matches `stack` (outermost scope first), with the
// priority of that alternative; nullopt when none matches.
struct Match {
    Score score;
    int priority = 0;
};
std::optional<Match> match(const Selector& selector, const std::vector<std::string_view>& stack);

}  // namespace hueloom::selector
