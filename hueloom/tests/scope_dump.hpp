// Test helper: tokenizes text with a grammar and reports the scope stack of each piece.
#pragma once

#include <string>
#include <vector>

#include "hueloom/document.hpp"
#include "hueloom/grammar.hpp"

namespace hueloom::testing {

struct Token {
    size_t line;
    std::string text;
    std::string scopes;  // scope names joined by spaces, outermost first
};

inline std::vector<Token> tokenize(const grammar::Grammar& g, std::string_view text) {
    std::vector<Token> out;
    grammar::ParserState state;
    std::vector<grammar::ScopeId> stack;
    auto lines = document::split_lines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i].text;
        std::vector<grammar::ScopeOp> ops;
        g.tokenize_line(line, i == 0, state, ops);
        size_t prev = 0;
        auto emit = [&](size_t to) {
            if (to <= prev) return;
            std::string names;
            for (auto s : stack) names += (names.empty() ? "" : " ") + grammar::scope_name(s);
            out.push_back(Token{i, line.substr(prev, to - prev), names});
            prev = to;
        };
        for (const auto& op : ops) {
            emit(op.pos);
            if (op.scope == grammar::ScopeOp::pop) stack.pop_back();
            else stack.push_back(op.scope);
        }
        emit(line.size());
    }
    return out;
}

// The scopes of the first token whose text contains `needle` (at or after `line`).
inline std::string scopes_of(const std::vector<Token>& tokens, std::string_view needle, size_t line = 0) {
    for (const auto& t : tokens)
        if (t.line >= line && t.text.find(needle) != std::string::npos) return t.scopes;
    return "<no token with '" + std::string(needle) + "'>";
}

inline std::string dump(const std::vector<Token>& tokens) {
    std::string out;
    for (const auto& t : tokens) out += std::to_string(t.line) + " [" + t.text + "] " + t.scopes + "\n";
    return out;
}

}  // namespace hueloom::testing
