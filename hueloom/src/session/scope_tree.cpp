/*
 * Stores scope stacks as nodes that share their parents, so one id stands for a whole stack and
 * equal stacks get equal ids. push finds or adds a child node, and find_or_add pushes a list of
 * scopes from the empty stack.
 */
#include "hueloom/scope_tree.hpp"

#include "hueloom/selector.hpp"
#include "seeded_hash.hpp"

namespace hueloom::session {

ScopeTree::ScopeTree() { nodes_.push_back(Node{empty, 0, 0, empty, false}); }

size_t ScopeTree::KeyHash::operator()(uint64_t key) const { return size_t(seeded_mix(key)); }

ScopeTree::Id ScopeTree::push(Id stack, grammar::ScopeId scope) {
    uint64_t key = (uint64_t(stack) << 32) | scope;
    auto [it, added] = children_.try_emplace(key, Id(nodes_.size()));
    if (added) {
        const Node parent = nodes_[stack];
        bool code = parent.monospace;
        // The root scope never counts: the whole document would be code otherwise.
        if (!code && parent.depth >= 1) {
            std::string name = grammar::scope_name(scope);
            code = selector::prefix_matches("markup.raw", name) || selector::prefix_matches("source", name);
        }
        Id self = Id(nodes_.size());
        // Down to outer_depth a node is its own `outer`; deeper ones inherit it, which lets
        // resolved_scopes jump over the middle of a deep stack.
        Id outer = parent.depth + 1 <= outer_depth ? self : parent.outer;
        nodes_.push_back(Node{stack, scope, parent.depth + 1, outer, code});
    }
    return it->second;
}

ScopeTree::Id ScopeTree::find_or_add(const ScopeStack& stack) {
    Id id = empty;
    for (auto scope : stack) id = push(id, scope);
    return id;
}

}  // namespace hueloom::session
