/*
 * Checks Rust highlighting from single queries up to whole fenced blocks. Highlighter turns a
 * configuration and source into a flat list of start, source and end events, while
 * TreeSitterFenceHighlighter gives classified, non-overlapping spans. Helpers reduce either result
 * to source texts, so most expectations are strings rather than offsets. A configuration maps
 * captures to positions in the recognised_names() table, and some tests hard-code those positions,
 * so reordering the table breaks them.
 */
#include <gtest/gtest.h>

#include "hueloom/treesitter.hpp"

namespace hueloom::treesitter {
namespace {

using interior::Capture;

struct Piece {
    std::string text;
    Capture capture;
    bool operator==(const Piece&) const = default;
};

std::vector<Piece> rust_pieces(std::string_view code) {
    TreeSitterFenceHighlighter h;
    auto spans = h.highlight("rust", code);
    EXPECT_TRUE(spans) << code;
    std::vector<Piece> out;
    if (!spans) return out;
    for (const auto& s : *spans) out.push_back({std::string(code.substr(s.start, s.len)), s.class_});
    return out;
}

// Takes the first piece with exactly this text, so a repeated token is judged by its earliest
// occurrence: arg in the main test is the parameter, not the use inside Some(arg). A missing text
// fails the test but returns Plain so the remaining checks still run.
Capture class_of(const std::vector<Piece>& pieces, std::string_view text) {
    for (const auto& p : pieces)
        if (p.text == text) return p.capture;
    ADD_FAILURE() << "no span for " << text;
    return Capture::Plain;
}

// Texts of the highlighted ranges (events under an open highlight), in source order.
std::vector<std::string> highlighted(const HighlightConfiguration& config, std::string_view code,
                                     const InjectionLookup& lookup = {}) {
    Highlighter h;
    auto result = h.highlight(config, code, lookup);
    EXPECT_TRUE(result);
    std::vector<std::string> out;
    if (!result) return out;
    // Counts open highlights. If f(x); has a call highlight around two identifier ones, depth is 2
    // at f, 1 at the parenthesis and 0 at the semicolon, so the semicolon is left out.
    int depth = 0;
    for (const auto& ev : result->events) {
        if (ev.kind == HighlightEvent::Kind::Start) ++depth;
        if (ev.kind == HighlightEvent::Kind::End) --depth;
        if (ev.kind == HighlightEvent::Kind::Source && depth > 0)
            out.emplace_back(code.substr(ev.start, ev.end - ev.start));
        EXPECT_GE(depth, 0);
    }
    EXPECT_EQ(depth, 0);
    return out;
}

TEST(RustFence, ClassesOfTheMainTokens) {
    auto pieces = rust_pieces(
        "#[derive(Debug)]\n"
        "struct Point { x: u32 }\n"
        "// note\n"
        "fn main(arg: i64) -> bool {\n"
        "    let s = \"hi\"; let c = Some(arg); println!(\"{}\", 42); true\n"
        "}");
    EXPECT_EQ(class_of(pieces, "fn"), Capture::Keyword);
    EXPECT_EQ(class_of(pieces, "struct"), Capture::Keyword);
    EXPECT_EQ(class_of(pieces, "main"), Capture::Function);
    EXPECT_EQ(class_of(pieces, "println"), Capture::Function);  // function.macro
    EXPECT_EQ(class_of(pieces, "u32"), Capture::Type);           // type.builtin
    EXPECT_EQ(class_of(pieces, "Point"), Capture::Type);
    EXPECT_EQ(class_of(pieces, "Some"), Capture::Type);  // the constructor pattern comes first
    EXPECT_EQ(class_of(pieces, "\"hi\""), Capture::String);
    EXPECT_EQ(class_of(pieces, "// note"), Capture::Comment);
    EXPECT_EQ(class_of(pieces, "42"), Capture::Constant);  // integer literals are constant.builtin
    EXPECT_EQ(class_of(pieces, "true"), Capture::Constant);
    EXPECT_EQ(class_of(pieces, "x"), Capture::Attribute);  // property
    EXPECT_EQ(class_of(pieces, "arg"), Capture::Parameter);
    EXPECT_EQ(class_of(pieces, "{"), Capture::Punctuation);
    // Inside the attribute, inner captures win where they apply and the attribute covers the rest.
    EXPECT_EQ(class_of(pieces, "#"), Capture::Attribute);
    EXPECT_EQ(class_of(pieces, "derive"), Capture::Attribute);
    EXPECT_EQ(class_of(pieces, "Debug"), Capture::Type);
    // Spans are in source order and never overlap.
    TreeSitterFenceHighlighter h;
    auto spans = *h.highlight("rs", "let v: Vec<u8> = Vec::new();");
    for (size_t i = 1; i < spans.size(); ++i) EXPECT_GE(spans[i].start, spans[i - 1].start + spans[i - 1].len);
}

TEST(RustFence, SupportsOnlyRustAndHighlightsBrokenCodeToo) {
    TreeSitterFenceHighlighter h;
    // The name must match exactly, in case and without trailing punctuation, so any trimming of a
    // fence's info string has to happen before this call.
    for (auto [lang, ok] : std::vector<std::pair<std::string, bool>>{
             {"rust", true}, {"rs", true}, {"Rust", false}, {"rust,", false}, {"python", false}, {"", false}})
        EXPECT_EQ(h.supports(lang), ok) << lang;
    EXPECT_FALSE(h.highlight("python", "fn main() {}"));
    // The parse recovers around syntax errors, so broken code keeps what it can.
    auto broken = h.highlight("rust", "fn main( {");
    ASSERT_TRUE(broken);
    ASSERT_FALSE(broken->empty());
    EXPECT_EQ(broken->front(), (interior::InteriorSpan{0, 2, interior::Capture::Keyword}));
    // Empty code in a supported language is a success with no spans, distinct from the missing
    // result for python above.
    auto empty = h.highlight("rust", "");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

// Re-parsing broken code from its old tree can recover from the errors otherwise than a parse
// from scratch; a block must look the same however it was edited into being.
TEST(RustFence, AnEditedBlockLooksAsIfHighlightedAfresh) {
    TreeSitterFenceHighlighter h;
    // Each version edits the one before, so their order matters. The quote added in the second
    // opens a string that never ends; in the third a quote after the slashes closes it and leaves
    // note as stray code; the last drops the first quote, so the other is plain comment text.
    const std::vector<std::string> versions{
        "if a < b && c > d { return; }\n// note\n",
        "if a < b && \"c > d { return; }\n// note\n",    // broken
        "if a < b && \"c > d { return; }\n// \"note\n",  // still broken, from a broken tree
        "if a < b && c > d { return; }\n// \"note\n",    // mended
    };
    // Carried through the loop so that each later version starts from the state of the previous
    // one. A fresh memo per turn would leave re-parsing untested.
    std::unique_ptr<interior::BlockMemo> memo;
    for (const auto& code : versions)
        EXPECT_EQ(h.highlight_block("rust", code, memo), h.highlight("rust", code)) << code;
}

TEST(HighlightConfiguration, CaptureNamesTakeTheMostSpecificRecognisedName) {
    // Captures are numbered in order of first appearance in the query, so ids 0 to 5 below follow
    // these six lines from top to bottom.
    HighlightConfiguration config(rust_language(), "rust",
                                  "(identifier) @function.macro\n"
                                  "(line_comment) @comment.documentation\n"
                                  "(block_comment) @label\n"
                                  "(primitive_type) @type.builtin\n"
                                  "(integer_literal) @punctuation.bracket.extra\n"
                                  "(self) @variable.builtin\n",
                                  "", recognised_names());
    const auto& names = recognised_names();
    auto name_of = [&](uint32_t capture) -> std::string {
        auto h = config.highlight_for_capture(capture);
        return h ? names[*h] : "-";
    };
    EXPECT_EQ(name_of(0), "function.macro");
    // With no entry for comment.documentation, the shorter comment applies;
    // punctuation.bracket.extra falls back in the same way.
    EXPECT_EQ(name_of(1), "comment");
    EXPECT_EQ(name_of(2), "-");
    EXPECT_EQ(name_of(3), "type.builtin");
    EXPECT_EQ(name_of(4), "punctuation.bracket");
    EXPECT_EQ(name_of(5), "-");  // variable.parameter needs "parameter"
    // Valid positions are therefore 0 to 20. The two lookups below, and the numbers 3 and 6 in the
    // event test, rely on the table's order.
    EXPECT_EQ(names.size(), 21u);
    EXPECT_EQ(capture_for_highlight(14), Capture::Attribute);  // field
    EXPECT_EQ(capture_for_highlight(20), Capture::Punctuation);
}

TEST(HighlightConfiguration, Predicates) {
    struct Case {
        const char* query;
        const char* code;
        std::vector<std::string> expected;
    };
    // The identifiers run foo, bar, baz, foo, and results keep that order whatever the order of a
    // predicate's arguments.
    const char* idents = "let foo = bar; let baz = foo;";
    // The first block holds x twice, the second x and y. Plain eq on x keeps only the first block,
    // as y fails it in the second; any-eq on y keeps the second, with both of its comments
    // highlighted and not just the matching one.
    const char* comments = "fn f() {\n// x\n// x\n}\nfn g() {\n// x\n// y\n}";
    // For the digit class, the raw string hands two backslashes to the query, whose own string
    // escaping reduces them to one for the regular expression. That pattern needs at least two
    // characters, so B is left out while A1 and X_2 are kept.
    const std::vector<Case> cases = {
        {R"(((identifier) @keyword (#eq? @keyword "foo")))", idents, {"foo", "foo"}},
        {R"(((identifier) @keyword (#not-eq? @keyword "foo")))", idents, {"bar", "baz"}},
        {R"(((identifier) @keyword (#match? @keyword "^ba")))", idents, {"bar", "baz"}},
        {R"(((identifier) @keyword (#not-match? @keyword "^ba")))", idents, {"foo", "foo"}},
        {R"(((identifier) @keyword (#match? @keyword "^[A-Z][A-Z\\d_]+$")))", "let A1 = B; X_2;", {"A1", "X_2"}},
        {R"(((identifier) @keyword (#any-of? @keyword "baz" "foo")))", idents, {"foo", "baz", "foo"}},
        {R"(((identifier) @keyword (#not-any-of? @keyword "baz" "foo")))", idents, {"bar"}},
        // Two captures compared with each other.
        {R"(((let_declaration pattern: (identifier) @keyword value: (identifier) @type) (#eq? @keyword @type)))",
         "let a = a; let b = c;",
         {"a", "a"}},
        // Quantified captures: the plain form needs every node, the any- form one.
        {R"(((block (line_comment)+ @keyword) (#eq? @keyword "// x")))", comments, {"// x", "// x"}},
        {R"(((block (line_comment)+ @keyword) (#any-eq? @keyword "// y")))", comments, {"// x", "// y"}},
        {R"(((block (line_comment)+ @keyword) (#any-not-match? @keyword "x$")))", comments, {"// x", "// y"}},
        // #set! only records a property.
        {R"(((identifier) @keyword (#set! priority "1")))", "a;", {"a"}},
    };
    for (const auto& c : cases) {
        HighlightConfiguration config(rust_language(), "rust", c.query, "", recognised_names());
        EXPECT_EQ(highlighted(config, c.code), c.expected) << c.query;
    }
}

TEST(HighlightConfiguration, BadQueriesAreRefused) {
    // The first two fail as queries, the rest because their predicate is refused. Either way the
    // constructor throws, before any code is highlighted.
    for (const char* query : {
             "(identifier @keyword",                                    // syntax
             "(no_such_node) @keyword",                                 // node type
             R"(((identifier) @keyword (#frobnicate? @keyword)))",      // predicate we do not know
             R"(((identifier) @keyword (#match? @keyword "(")))",       // regular expression
             R"(((identifier) @keyword (#eq? @keyword)))",              // arity
             R"(((identifier) @keyword (#any-of? "x" @keyword)))",      // capture first
         })
        EXPECT_THROW(HighlightConfiguration(rust_language(), "rust", query, "", recognised_names()), QueryError)
            << query;
}

TEST(Highlighter, NestsAndLetsTheEarliestPatternWin) {
    HighlightConfiguration config(rust_language(), "rust",
                                  "(identifier) @type\n"
                                  "(identifier) @keyword\n"
                                  "(call_expression) @function\n",
                                  "", recognised_names());
    Highlighter h;
    auto r = h.highlight(config, "f(x);");
    ASSERT_TRUE(r);
    using K = HighlightEvent::Kind;
    // The call covers bytes 0 to 4 and f bytes 0 to 1. Both start at 0, yet the wider call opens
    // first although its pattern comes last: pattern order only settles which capture wins on the
    // same node. The last field of a Start is a position in recognised_names().
    const std::vector<HighlightEvent> expected = {
        {K::Start, 0, 0, 3},  // function
        {K::Start, 0, 0, 6},  // type (pattern 0), not keyword
        {K::Source, 0, 1, 0}, {K::End, 0, 0, 0}, {K::Source, 1, 2, 0}, {K::Start, 0, 0, 6},
        {K::Source, 2, 3, 0}, {K::End, 0, 0, 0}, {K::Source, 3, 4, 0}, {K::End, 0, 0, 0},
        {K::Source, 4, 5, 0},
    };
    EXPECT_EQ(r->events, expected);
}

TEST(Highlighter, InjectedLanguagesComeFromTheLookup) {
    // A host that highlights nothing itself: the macro's token tree is only highlighted when the
    // lookup hands out a configuration for "rust".
    HighlightConfiguration host(rust_language(), "host", "(macro_invocation macro: (identifier) @function)",
                                R"(((macro_invocation (token_tree) @injection.content)
                                     (#set! injection.language "rust")
                                     (#set! injection.include-children)))",
                                recognised_names());
    EXPECT_EQ(highlighted(host, "m!(1);"), std::vector<std::string>{"m"});
    std::vector<std::string> asked;
    auto lookup = [&](std::string_view lang) -> const HighlightConfiguration* {
        asked.emplace_back(lang);
        return &rust_configuration();
    };
    auto inner = highlighted(host, "m!(1);", lookup);
    EXPECT_EQ(asked, std::vector<std::string>{"rust"});
    // The literal is a child node of the token tree. Without include-children, child ranges would
    // be cut out of the injected text and the inner highlighting would not see the 1.
    EXPECT_NE(std::find(inner.begin(), inner.end(), "1"), inner.end());
    EXPECT_EQ(inner.front(), "m");
}

}  // namespace
}  // namespace hueloom::treesitter
