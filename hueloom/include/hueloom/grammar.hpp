// The TextMate-grammar tokenizer: grammars are compiled into rules once and then only
// read, so one compiled grammar serves every session on every thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hueloom/json.hpp"

namespace hueloom::grammar {

// Scope names are interned process-wide; an id stays valid for the life of the process.
using ScopeId = uint32_t;
ScopeId intern_scope(std::string_view name);
std::string scope_name(ScopeId id);

// One open begin/end or begin/while rule (or the grammar root) of the parser state.
struct Frame {
    uint32_t rule = 0;
    std::vector<ScopeId> name_scopes;     // pushed at the begin match
    std::vector<ScopeId> content_scopes;  // pushed after the begin match
    std::string end_source;               // end/while pattern with back-references filled in; empty = the rule's own
    bool captured_eol = false;            // the begin match took the line feed: \G holds at the next line's start

    bool operator==(const Frame&) const = default;
};

// A frame with the frames it is nested in. Nodes never change once made, so the states of
// consecutive lines share every frame they have in common: copying a state is one pointer,
// however deep the nesting.
struct FrameNode {
    Frame frame;
    std::shared_ptr<const FrameNode> parent;
    uint32_t depth = 1;                          // frames from the root to this one
    const FrameNode* nearest_while = nullptr;    // this or the closest enclosing begin/while frame

    FrameNode() = default;
    FrameNode(const FrameNode&) = delete;
    FrameNode& operator=(const FrameNode&) = delete;
    ~FrameNode();  // releases a long chain without recursing down it
};

struct ParserState {
    std::shared_ptr<const FrameNode> top;  // null = the grammar's initial state
    uint32_t depth() const { return top ? top->depth : 0; }
    // Frame by frame, stopping where both share their nodes.
    bool operator==(const ParserState& other) const;
};

// A change of the scope stack at a byte position of the line.
struct ScopeOp {
    static constexpr ScopeId pop = UINT32_MAX;
    uint32_t pos;
    ScopeId scope;  // `pop` removes the innermost scope
    bool operator==(const ScopeOp&) const = default;
};

class Registry;
struct CompiledSet;

// Where the tokenizing of a line stopped part-way: its open rules, its position and the
// searches made on it so far, everything the rest of the line depends on. Empty when no line
// is part-way.
class LinePause {
public:
    LinePause();
    ~LinePause();
    LinePause(LinePause&&) noexcept;
    LinePause& operator=(LinePause&&) noexcept;

    bool active() const { return point_ != nullptr; }
    void clear();

private:
    friend class Grammar;
    struct Point;
    std::unique_ptr<Point> point_;
};

// Ways of leaving out regex calls that cannot match. The scopes are the same either way; they
// are switched off only to show that.
struct CompileOptions {
    // Anchored patterns that share a leading run are tried behind one match of it.
    bool prefix_guards = true;
    // A pattern is not run over text lacking a byte its match must begin with or hold.
    bool byte_filter = true;
    // A pattern that is plain text is found by a string search, on lines of ASCII text.
    bool literal_search = true;
    // A pattern that must beat a match found earlier on the line is tried only at the few
    // positions before it where it could begin, and a search where \G holds at its start is
    // split into the try there and a search after it, which the line's cache can answer.
    bool position_tries = true;
};

// A grammar compiled as the base ($base) grammar, with every grammar it reaches through includes.
class Grammar {
public:
    ~Grammar();
    Grammar(const Grammar&) = delete;
    Grammar& operator=(const Grammar&) = delete;

    std::string_view scope_name() const;

    // Tokenizes one line (its line feed included). `first_line` allows \A to match.
    // Appends the scope operations, in position order, to `ops`; the state moves to the next line.
    void tokenize_line(std::string_view line, bool first_line, ParserState& state, std::vector<ScopeOp>& ops) const;
    // The same in steps: once `deadline` has passed it stops at the next token boundary (after
    // at least one token of this call) and returns false, `pause` holding where. Called again
    // with the same line, `ops` and `pause`, it goes on from there, and the operations come out
    // as from one call. `state` is read when the line starts and moves to the next line when
    // the line is done (true).
    bool tokenize_line(std::string_view line, bool first_line, ParserState& state, std::vector<ScopeOp>& ops,
                       std::chrono::steady_clock::time_point deadline, LinePause& pause) const;

private:
    friend class Registry;
    explicit Grammar(std::unique_ptr<CompiledSet> set);
    std::unique_ptr<CompiledSet> set_;
};

// Grammar definitions by scope name. Definitions are kept as parsed JSON until compiled.
class Registry {
public:
    Registry();
    ~Registry();
    // Adds a grammar (its "scopeName" is the key); a later grammar of the same scope replaces it.
    void add(json::Value grammar);
    bool has(std::string_view scope) const;
    std::vector<std::string> scopes() const;
    // Compiles the grammar of `scope` with every grammar it includes; nullptr when unknown.
    std::unique_ptr<Grammar> compile(std::string_view scope, CompileOptions options = {}) const;

private:
    std::vector<std::pair<std::string, std::shared_ptr<const json::Value>>> grammars_;
};

}  // namespace hueloom::grammar
