// Scope stacks as the nodes of one tree, so that pushing, popping, copying and comparing a
// stack each take one step however deep it is.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "hueloom/grammar.hpp"

namespace hueloom {

using ScopeStack = std::vector<grammar::ScopeId>;

namespace session {

class ScopeTree {
public:
    using Id = uint32_t;
    static constexpr Id empty = 0;  // the stack with no scope

    ScopeTree();

    Id push(Id stack, grammar::ScopeId scope);
    Id pop(Id stack) const { return stack == empty ? empty : nodes_[stack].parent; }
    Id find_or_add(const ScopeStack& stack);

    uint32_t depth(Id stack) const { return nodes_[stack].depth; }
    Id parent(Id stack) const { return nodes_[stack].parent; }
    // The ancestor of the stack (or the stack itself) that holds its `outer_depth` outermost scopes.
    Id outer(Id stack) const { return nodes_[stack].outer; }
    static constexpr uint32_t outer_depth = 16;
    grammar::ScopeId innermost(Id stack) const { return nodes_[stack].scope; }
    // Whether a scope other than the root one is code ("markup.raw..." or "source...").
    bool monospace(Id stack) const { return nodes_[stack].monospace; }
    size_t size() const { return nodes_.size(); }

private:
    struct Node {
        Id parent;
        grammar::ScopeId scope;
        uint32_t depth;
        Id outer;
        bool monospace;
    };
    struct KeyHash {
        size_t operator()(uint64_t key) const;
    };
    std::vector<Node> nodes_;
    std::unordered_map<uint64_t, Id, KeyHash> children_;
};

}  // namespace session
}  // namespace hueloom
