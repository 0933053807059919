// Prefix guards: anchored patterns that begin with the same run of atoms are tried behind one
// match of that run, so a line start that none of them can take costs one regex call, not one
// per pattern. A guard only ever rules patterns out: when it matches, each member is tried as
// before, in its own order, so the winning pattern and its match never change.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hueloom::grammar {

// The leading atoms of a pattern, each with its quantifiers, as they can be restated in another
// pattern: a plain capture group is written as a non-capturing one (captures do not change
// whether a pattern matches). The list stops before the first atom that cannot be restated
// (back-references, conditionals, named groups, option switches, \K, subexpression calls), so
// an empty list means nothing can be shared. A top-level alternative gives an empty list.
std::vector<std::string> restatable_atoms(std::string_view pattern);

// One guard: the pattern to try first and the members it stands for (indexes into the list
// given to `plan_prefix_guards`, ascending and consecutive).
struct PrefixGuard {
    std::string source;
    std::vector<size_t> members;
};

// Groups consecutive patterns that share at least their leading anchor atom. `patterns[i]` is
// nullopt for a pattern that may not be guarded (one searched along the line, or one known only
// while tokenizing). A group's guard is the shared run followed by a look-ahead for any member's
// next atom, so it fails wherever all members fail at their first differing atom.
std::vector<PrefixGuard> plan_prefix_guards(const std::vector<std::optional<std::string_view>>& patterns);

}  // namespace hueloom::grammar
