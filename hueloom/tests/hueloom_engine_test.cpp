// The tokenizer on small hand-written grammars, one rule kind at a time.
#include <gtest/gtest.h>

#include <string>

#include "hueloom/grammar.hpp"
#include "scope_dump.hpp"

namespace hueloom {
namespace {

using testing::dump;
using testing::scopes_of;
using testing::tokenize;

// Builds a grammar for one test from JSON texts held in a local registry. The registry is gone
// when this returns, so callers use the grammar without it. Only the grammar named by `scope` is
// compiled; the others matter only if its includes reach them.
std::unique_ptr<grammar::Grammar> compile(std::initializer_list<const char*> grammars, const char* scope = "source.t") {
    grammar::Registry reg;
    for (const char* g : grammars) reg.add(json::parse(g));
    return reg.compile(scope);
}

TEST(Engine, MatchRuleWithCapturesAndNameSubstitution) {
    // The raw string keeps both backslashes and the JSON parser takes one away, so the regex sees
    // `\w+`. On the test line group 2 is "abc": `$2` puts it into the rule's name as meta.let.abc,
    // and the upcase form turns it into variable.ABC.
    auto g = compile({R"J({"scopeName":"source.t","patterns":[
        {"match":"(let) (\\w+)","name":"meta.let.$2","captures":{"1":{"name":"keyword"},"2":{"name":"variable.${2:/upcase}"}}}
    ]})J"});
    auto t = tokenize(*g, "x let abc y");
    EXPECT_EQ(scopes_of(t, "x "), "source.t");
    EXPECT_EQ(scopes_of(t, "let"), "source.t meta.let.abc keyword");
    EXPECT_EQ(scopes_of(t, "abc"), "source.t meta.let.abc variable.ABC");
    EXPECT_EQ(scopes_of(t, " y"), "source.t");
}

TEST(Engine, BeginEndSpansLinesWithNameAndContentName) {
    auto g = compile({R"J({"scopeName":"source.t","patterns":[
        {"begin":"/\\*","end":"\\*/","name":"comment","contentName":"comment.body",
         "beginCaptures":{"0":{"name":"punct.begin"}},"endCaptures":{"0":{"name":"punct.end"}}}
    ]})J"});
    auto t = tokenize(*g, "a /* one\ntwo */ b");
    EXPECT_EQ(scopes_of(t, "/*"), "source.t comment punct.begin") << dump(t);
    EXPECT_EQ(scopes_of(t, " one"), "source.t comment comment.body");
    // The second line has no begin of its own. It is a comment only because the parser state left
    // by the first line is handed on to it.
    EXPECT_EQ(scopes_of(t, "two "), "source.t comment comment.body");
    EXPECT_EQ(scopes_of(t, "*/"), "source.t comment punct.end");
    EXPECT_EQ(scopes_of(t, " b"), "source.t");
}

TEST(Engine, CapturesWithNestedPatterns) {
    // Group 1 is "1,22", and its own patterns tokenize just that stretch. The brackets lie outside
    // the group, so they get list but not items.
    auto g = compile({R"J({"scopeName":"source.t","patterns":[
        {"match":"\\[([^\\]]*)\\]","name":"list","captures":{"1":{"name":"items","patterns":[
            {"match":"\\d+","name":"number"},{"match":",","name":"comma"}]}}}
    ]})J"});
    auto t = tokenize(*g, "[1,22]");
    EXPECT_EQ(scopes_of(t, "1"), "source.t list items number") << dump(t);
    EXPECT_EQ(scopes_of(t, ","), "source.t list items comma");
    EXPECT_EQ(scopes_of(t, "22"), "source.t list items number");
    EXPECT_EQ(scopes_of(t, "]"), "source.t list");
}

TEST(Engine, CaptureWithPatternsDropsEnclosingCaptureNames) {
    // The three captures nest: 0 is "<abc>", 1 is "abc" and 2 is "b". Only 2 has patterns, so b
    // loses whole and inner but keeps the rule's tag. The names of the outer captures must come
    // back for c, right after it.
    auto g = compile({R"J({"scopeName":"source.t","patterns":[
        {"match":"<(a(b)c)>","name":"tag","captures":{"0":{"name":"whole"},"1":{"name":"inner"},
         "2":{"name":"own","patterns":[{"match":"b","name":"letter"}]}}}
    ]})J"});
    auto t = tokenize(*g, "<abc>");
    EXPECT_EQ(scopes_of(t, "<"), "source.t tag whole") << dump(t);
    EXPECT_EQ(scopes_of(t, "a"), "source.t tag whole inner");
    EXPECT_EQ(scopes_of(t, "b"), "source.t tag own letter");
    EXPECT_EQ(scopes_of(t, "c"), "source.t tag whole inner");
    EXPECT_EQ(scopes_of(t, ">"), "source.t tag whole");
}

TEST(Engine, BackReferenceInEndPattern) {
    // A heredoc-like string: ends only at the word it began with.
    auto g = compile({R"J({"scopeName":"source.t","patterns":[
        {"begin":"<<(\\w+)","end":"^\\1$","name":"string.heredoc"}
    ]})J"});
    auto t = tokenize(*g, "<<END\nEOF\nEND\nafter");
    EXPECT_EQ(scopes_of(t, "EOF"), "source.t string.heredoc") << dump(t);
    EXPECT_EQ(scopes_of(t, "END", 2), "source.t string.heredoc");
    EXPECT_EQ(scopes_of(t, "after"), "source.t");
}

TEST(Engine, BackReferenceIsEscaped) {
    // The captured text holds regex syntax; it must match literally.
    auto g = compile({R"J({"scopeName":"source.t","patterns":[
        {"begin":"q(.)","end":"\\1","name":"string"}
    ]})J"});
    // The captured text is the dot at offset 1, so the string must run to the next dot, at offset
    // 5. Put in unescaped, the dot would match any character and close the string on the "a" at
    // offset 2.
    auto t = tokenize(*g, "q.abc.d");
    EXPECT_EQ(scopes_of(t, "abc"), "source.t string") << dump(t);
    EXPECT_EQ(scopes_of(t, "d"), "source.t");
}

TEST(Engine, BeginWhileWithBackReferenceAndWhileCaptures) {
    auto g = compile({R"J({"scopeName":"source.t","patterns":[
        {"begin":"^(\\w+):","while":"^(\\1)\\|","name":"block",
         "beginCaptures":{"1":{"name":"label"}},"whileCaptures":{"1":{"name":"label"}},
         "patterns":[{"match":"\\w+","name":"word"}]}
    ]})J"});
    auto t = tokenize(*g, "ab: x\nab| y\ncd| z");
    EXPECT_EQ(scopes_of(t, "ab"), "source.t block label") << dump(t);
    EXPECT_EQ(scopes_of(t, "x"), "source.t block word");
    EXPECT_EQ(scopes_of(t, "ab", 1), "source.t block label");
    EXPECT_EQ(scopes_of(t, "y"), "source.t block word");
    EXPECT_EQ(scopes_of(t, "cd"), "source.t");
}

TEST(Engine, WhileEndsNestedRulesFromAnyDepth) {
    // The unterminated string inside the while rule ends with it.
    auto g = compile({R"J({"scopeName":"source.t","patterns":[
        {"begin":"^\\| ","while":"^\\| ","name":"block","patterns":[
            {"begin":"\"","end":"\"","name":"string"}]}
    ]})J"});
    auto t = tokenize(*g, "| \"open\n| still\nout");
    EXPECT_EQ(scopes_of(t, "still"), "source.t block string") << dump(t);
    EXPECT_EQ(scopes_of(t, "out"), "source.t");
}

TEST(Engine, RepositoryAndIncludes) {
    // Each way to include appears once: a repository entry, an entry of another grammar, a whole
    // grammar, `$self` and `$base`. `$base` leads from source.other back to source.t, so the
    // includes form a cycle that compiling must survive. The two missing targets must be skipped
    // without harm to the entries beside them.
    auto g = compile({R"J({"scopeName":"source.t","patterns":[{"include":"#top"}],
        "repository":{
          "top":{"patterns":[{"include":"#paren"},{"include":"source.other#num"},{"include":"source.other"},
                             {"include":"source.missing"},{"include":"#missing"}]},
          "paren":{"begin":"\\(","end":"\\)","name":"paren","patterns":[{"include":"$self"}]}
        }})J",
                       R"J({"scopeName":"source.other","patterns":[{"match":"[a-z]+","name":"word.other"},{"include":"$base"}],
        "repository":{"num":{"match":"\\d+","name":"num.other"}}})J"});
    auto t = tokenize(*g, "(a (1) b)");
    EXPECT_EQ(scopes_of(t, "a"), "source.t paren word.other") << dump(t);
    // The 1 stands inside two pairs of parentheses, so paren appears twice: the rule reaches
    // itself through `$self`.
    EXPECT_EQ(scopes_of(t, "1"), "source.t paren paren num.other");
    EXPECT_EQ(scopes_of(t, "b"), "source.t paren word.other");
}

TEST(Engine, IncludeInsideRuleRepositoryResolvesInnermostFirst) {
    // Both rules ask for `#item`, yet they get different ones. Inside the angle rule its own
    // repository hides the grammar's entry; the include at the top level sees only the grammar's.
    auto g = compile({R"J({"scopeName":"source.t","patterns":[
        {"begin":"<","end":">","name":"angle","patterns":[{"include":"#item"}],
         "repository":{"item":{"match":"\\w","name":"inner"}}},
        {"include":"#item"}],
        "repository":{"item":{"match":"\\w","name":"outer"}}})J"});
    auto t = tokenize(*g, "a<b>");
    EXPECT_EQ(scopes_of(t, "a"), "source.t outer") << dump(t);
    EXPECT_EQ(scopes_of(t, "b"), "source.t angle inner");
}

TEST(Engine, LeftmostMatchWinsAndTiesGoToTheEarliestPattern) {
    auto g = compile({R"J({"scopeName":"source.t","patterns":[
        {"match":"b+","name":"late"},{"match":"ab","name":"first"},{"match":"a","name":"second"}
    ]})J"});
    // At offset 0 both "ab" and "a" match, and "ab" is listed first. "b+" stands before both but
    // can match only from offset 1, so position outranks order. After "ab" is taken, the remaining
    // "bb" goes to "b+".
    auto t = tokenize(*g, "abbb");
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t[0].text, "ab") << dump(t);
    EXPECT_EQ(t[0].scopes, "source.t first");
    EXPECT_EQ(scopes_of(t, "bb"), "source.t late");
}

TEST(Engine, EndPatternWinsTiesUnlessAppliedLast) {
    const char* g1 = R"J({"scopeName":"source.t","patterns":[
        {"begin":"\\{","end":"x","name":"block","patterns":[{"match":"x+","name":"xs"}]}]})J";
    const char* g2 = R"J({"scopeName":"source.t","patterns":[
        {"begin":"\\{","end":"x","name":"block","applyEndPatternLast":1,"patterns":[{"match":"x+","name":"xs"}]}]})J";
    // After "{" the end pattern and `x+` both match at offset 1. The end wins and takes a single
    // x. With applyEndPatternLast the nested pattern wins the same tie and takes "xx" whole, so
    // the block is still open at the end of the text.
    auto a = tokenize(*compile({g1}), "{xx");
    EXPECT_EQ(scopes_of(a, "x"), "source.t block") << dump(a);
    EXPECT_EQ(a.back().scopes, "source.t");  // the second x is outside the block
    auto b = tokenize(*compile({g2}), "{xx");
    EXPECT_EQ(scopes_of(b, "xx"), "source.t block xs") << dump(b);
}

TEST(Engine, BackslashGAnchorsAtTheEndOfTheBeginMatch) {
    auto g = compile({R"J({"scopeName":"source.t","patterns":[
        {"begin":"@","end":"$","name":"at","patterns":[{"match":"\\G\\w+","name":"first.word"},{"match":"\\w+","name":"word"}]}
    ]})J"});
    // `\G` holds at offset 1, just after "@", so the first word takes the first pattern. At offset
    // 5 it no longer holds and "two" falls to the second. The `$` end closes the rule with the
    // line, which leaves the next "one" outside.
    auto t = tokenize(*g, "@one two\none");
    EXPECT_EQ(scopes_of(t, "one"), "source.t at first.word") << dump(t);
    EXPECT_EQ(scopes_of(t, "two"), "source.t at word");
    EXPECT_EQ(scopes_of(t, "one", 1), "source.t");
}

TEST(Engine, BackslashAOnlyOnTheFirstLine) {
    auto g = compile({R"J({"scopeName":"source.t","patterns":[{"match":"\\Ax","name":"start"}]})J"});
    // Both lines are the same text, with x at offset 0 and no rule open. Only the first-line flag
    // given to the tokenizer can tell them apart.
    auto t = tokenize(*g, "x\nx");
    EXPECT_EQ(t[0].scopes, "source.t start") << dump(t);
    EXPECT_EQ(scopes_of(t, "x", 1), "source.t");
}

TEST(Engine, InjectionsFollowTheirSelectorAndPriority) {
    auto g = compile({R"J({"scopeName":"source.t",
        "patterns":[{"begin":"\"","end":"\"","name":"string"},{"match":"TODO","name":"plain.todo"}],
        "injections":{
          "string":{"patterns":[{"match":"TODO","name":"todo.in.string"}]},
          "L:source.t -string":{"patterns":[{"match":"TODO","name":"todo.left"}]}
        }})J"});
    auto t = tokenize(*g, "TODO \"a TODO\"");
    EXPECT_EQ(scopes_of(t, "TODO"), "source.t todo.left") << dump(t);
    std::string in_string;
    for (const auto& tok : t)
        if (tok.text == "TODO" && tok.scopes.find("string") != std::string::npos) in_string = tok.scopes;
    EXPECT_EQ(in_string, "source.t string todo.in.string");
}

TEST(Engine, ZeroWidthRulesCannotLoop) {
    auto g = compile({R"J({"scopeName":"source.t","patterns":[
        {"match":"(?=a)","name":"look"},
        {"begin":"(?=b)","end":"(?=b)","name":"empty"},
        {"match":"c","name":"c"}
    ]})J"});
    // An empty match moves nothing forward, so the same rule would match again at the same spot
    // for ever. In "bbb" the begin and the end of one rule both match empty at offset 0. Joining
    // the tokens also shows that no character is lost or given twice on the way out, even for the
    // empty line.
    for (const char* line : {"abc", "bbb", "ccc b", ""}) {
        auto t = tokenize(*g, line);  // must return
        std::string joined;
        for (const auto& tok : t) joined += tok.text;
        EXPECT_EQ(joined, line);
    }
}

TEST(Engine, PathologicalPatternIsBoundedByTheRetryLimit) {
    auto g = compile({R"J({"scopeName":"source.t","patterns":[{"match":"(a|aa)+$","name":"slow"},{"match":"b","name":"b"}]})J"});
    // The "!" after the run keeps `$` from matching, so each way to split the run into ones and
    // twos has to fail. The number of ways grows like the Fibonacci numbers: 5 a's have 8, so 4000
    // could never be tried out. The b at the end shows that the rest of the line is still read.
    std::string line(4000, 'a');
    line += "!b";
    auto t = tokenize(*g, line);
    EXPECT_EQ(t.back().scopes, "source.t b") << "tokenizing continued past the runaway pattern";
}

TEST(Engine, UnknownGrammarAndBadPatternsDegrade) {
    grammar::Registry reg;
    // The first pattern is not a valid regex. It must drop out alone: the grammar still compiles
    // and its second pattern still matches.
    reg.add(json::parse(R"J({"scopeName":"source.t","patterns":[{"match":"(unclosed","name":"bad"},{"match":"ok","name":"good"}]})J"));
    EXPECT_EQ(reg.compile("source.none"), nullptr);
    auto t = tokenize(*reg.compile("source.t"), "ok");
    EXPECT_EQ(t[0].scopes, "source.t good");
}

TEST(Engine, ParserStatesCompareByRulesAndScopes) {
    auto g = compile({R"J({"scopeName":"source.t","patterns":[{"begin":"<(\\w)","end":"\\1>","name":"tag.$1"}]})J"});
    // Gives the state that one line leaves behind when read as the first line of a text. The scope
    // operations are thrown away, as only the states are compared.
    auto state_after = [&](std::string_view line) {
        grammar::ParserState s;
        std::vector<grammar::ScopeOp> ops;
        g->tokenize_line(line, true, s, ops);
        return s;
    };
    grammar::ParserState a = state_after("<a x"), copy = a;
    EXPECT_EQ(a, copy);
    // Both lines open the rule with "a", so each state holds the end pattern `a>` and the scope
    // tag.a. With "b" these become `b>` and tag.b, and "x" opens no rule at all, so the last two
    // states must differ from this one.
    EXPECT_EQ(a, state_after("<a yy"));  // positions on the line do not count
    EXPECT_NE(a, state_after("<b x"));    // another end pattern and scope
    EXPECT_NE(a, state_after("x"));
}

}  // namespace
}  // namespace hueloom

namespace hueloom {
namespace {

TEST(Engine, LeadingAnchorsOnlyNarrowWherePatternsAreTried) {
    // The `^` in `^a|b` binds only its first branch. An engine that took it for the whole pattern
    // would try it at offset 0 alone and miss the b at offset 1.
    auto g = compile({R"J({"scopeName":"source.t","patterns":[
        {"match":"^a|b","name":"alt"},
        {"begin":"<","end":">","name":"angle","patterns":[{"match":"(^|\\G)c","name":"first"}]}
    ]})J"});
    auto t = tokenize(*g, "xb <cc\nc>");
    EXPECT_EQ(scopes_of(t, "b"), "source.t alt") << dump(t);  // a top-level | keeps the search
    // The checks below use fixed positions: the first line splits into "x", "b", " ", "<", "c" and
    // "c\n". Without this guard a shorter list would be read past its end.
    ASSERT_GE(t.size(), 6u);
    EXPECT_EQ(t[4].text, "c");
    EXPECT_EQ(t[4].scopes, "source.t angle first");  // at the anchor
    EXPECT_EQ(t[5].text, "c\n");
    EXPECT_EQ(t[5].scopes, "source.t angle");  // neither line start nor anchor
    EXPECT_EQ(scopes_of(t, "c", 1), "source.t angle first");  // the next line's start
}

}  // namespace
}  // namespace hueloom

#include "hueloom/session.hpp"

namespace hueloom {
namespace {

// Cases where the packed grammars rely on the reference engine's rules, with the scopes that
// vscode-textmate gives them.
TEST(Engine, AgreesWithTheReferenceEngineOnPackedGrammars) {
    struct Case {
        const char* scope;
        const char* text;
        const char* needle;
        // Counted from 0: in the shell case 1 means the line with echo.
        size_t line;
        const char* expected;
    } cases[] = {
        // A begin and end that both match empty at one spot keep their rule open (a shell
        // command statement inside a function body).
        {"source.shell", "f() {\n  echo hi\n}\n", "  ", 1,
         "source.shell meta.function.shell meta.function.body.shell meta.statement.shell meta.statement.command.shell"},
        // A begin that took the line feed lets \G hold at the next line's start (block scalars).
        {"source.yaml", "a: |\n  line one\nb: 2\n", "line one", 1, "source.yaml string.unquoted.block.yaml"},
        {"source.yaml", "a: >\n  folded\nb: 2\n", "folded", 1, "source.yaml string.unquoted.block.yaml"},
        // A capture tokenized by its own patterns drops the names of the captures around it
        // (the struct head's name does not reach the space its comment patterns cover).
        {"source.cpp", "struct S\n{\n};\n", " ", 0, "source.cpp meta.block.struct.cpp"},
        // A group inside such a capture names nothing there.
        {"source.cpp", "class A {\n    friend ::n::d;\n};\n", "::", 1, "source.cpp meta.block.class.cpp meta.body.class.cpp"},
        // An end that matches only after the line feed that a nested match took still closes
        // the macro on its own line.
        {"source.cpp", "#define F(It) \\\n    using U = It  // note\n#else\n", "else", 2,
         "source.cpp keyword.control.directive.else.cpp"},
        // Macro bodies are highlighted by the grammar that C++ embeds for them.
        {"source.cpp", "#define FOO 123\n", "123", 0, "source.cpp meta.preprocessor.macro.cpp constant.numeric.decimal.cpp"},
        // An injection whose selector excludes a group of scopes.
        {"text.html.basic", "<!DOCTYPE>\n", "<", 0, "text.html.basic invalid.illegal.bad-angle-bracket.html"},
    };
    for (const auto& c : cases) {
        auto g = grammar_set().compile(c.scope);
        // The grammar is dereferenced next, and compiling an unknown scope gives null, so the test
        // has to stop here.
        ASSERT_TRUE(g) << c.scope;
        auto tokens = tokenize(*g, c.text);
        EXPECT_EQ(scopes_of(tokens, c.needle, c.line), c.expected) << c.text << dump(tokens);
    }
}

}  // namespace
}  // namespace hueloom

namespace hueloom {
namespace {

struct Tokenized {
    std::vector<std::vector<grammar::ScopeOp>> ops;  // per line
    grammar::ParserState state;                       // after the last line
    // How often tokenize_line was called. In one go this equals the number of lines, so a higher
    // count proves that at least one line was paused.
    size_t calls = 0;
};

Tokenized in_one_go(const grammar::Grammar& g, std::string_view text) {
    Tokenized out;
    auto lines = document::split_lines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        out.ops.emplace_back();
        g.tokenize_line(lines[i].text, i == 0, out.state, out.ops.back());
        ++out.calls;
    }
    return out;
}

// Every call's deadline has passed, so each takes one token; between calls another grammar
// tokenizes another line on this thread, over the search cache the paused line left.
Tokenized token_by_token(const grammar::Grammar& g, std::string_view text, const grammar::Grammar& other) {
    Tokenized out;
    auto lines = document::split_lines(text);
    // Carries the place within a line from one call to the next, so it lives outside the loops. It
    // has to be active after a cut and inactive once the line is done, before the next line uses
    // it.
    grammar::LinePause pause;
    for (size_t i = 0; i < lines.size(); ++i) {
        out.ops.emplace_back();
        while (true) {
            ++out.calls;
            // True means that the line is finished. Repeated calls get the same state and the same
            // operations vector, which has to gather the whole line's operations, since it is
            // compared with the result of a single call.
            if (g.tokenize_line(lines[i].text, i == 0, out.state, out.ops.back(),
                                std::chrono::steady_clock::time_point::min(), pause))
                break;
            EXPECT_TRUE(pause.active());
            grammar::ParserState elsewhere;
            std::vector<grammar::ScopeOp> ignored;
            other.tokenize_line("a aaaaaaaaaa x <b>c</b> \"s\" 12 // n\n", true, elsewhere, ignored);
        }
        EXPECT_FALSE(pause.active());
    }
    return out;
}

TEST(Engine, ALineTokenizedInStepsEqualsOneCall) {
    // The pathological pattern fails on the run of a's by hitting the backtracking bound; the
    // line's cached answer keeps it failing after the x, as in one call.
    auto slow = compile({R"J({"scopeName":"source.t","patterns":[
        {"match":"(a|aa)+c","name":"slow"},{"match":"x","name":"x"},
        {"begin":"\\[","end":"\\]","name":"list","patterns":[{"match":"\\d","name":"digit"},{"include":"$self"}]},
        {"begin":"^>","while":"^>","name":"quote"},
        {"match":"<(\\w+)>","captures":{"1":{"name":"tag","patterns":[{"match":"\\w","name":"letter"}]}}}
    ]})J"});
    // The 40 a's are followed by x where the pattern wants c, so the matcher runs through the
    // splits of the run until it hits the bound. Each "ac" further on would match if searched for
    // afresh.
    const std::string pathological = std::string(40, 'a') + "xac x ac\n";
    struct Case {
        // Not owned: the grammars are held by the pointers declared around this table, which
        // outlive it.
        const grammar::Grammar* g;
        std::string text;
    };
    auto markdown = grammar_set().compile("text.html.markdown");
    auto css = grammar_set().compile("source.css");
    const std::vector<Case> cases = {
        {slow.get(), pathological},
        {slow.get(), "x [1 [2 x] 3\n4 x] <abc> x\n> x [1\n> 2] x\nx\n"},
        {css.get(), ".a>b:hover,#i{color:#a0b0c0;margin:0 1px 2em;background:url(\"x.png\")}.c{}\n"},
        {markdown.get(), "# T *e* `c`\n```js\nvar a=function(b){return b?\"s\"+b.replace(/[a-z]+/g,'x'):[{k:1}]};\n```\n"},
        {markdown.get(), "> q **b** [l](u)\n> - [ ] t ~~s~~ <a href=\"x\">h</a>\n\n```json\n[[{\"a\": [1, 2]}]]\n```\n"},
    };
    for (const auto& c : cases) {
        const Tokenized whole = in_one_go(*c.g, c.text);
        // In the css case the grammar that cuts in is the paused one itself, so its own search
        // results are disturbed too.
        const Tokenized stepped = token_by_token(*c.g, c.text, *css);
        EXPECT_EQ(stepped.ops, whole.ops) << c.text;
        EXPECT_EQ(stepped.state, whole.state) << c.text;
        EXPECT_GT(stepped.calls, whole.calls) << "the lines were never cut: " << c.text;
    }
    auto t = tokenize(*slow, pathological);
    EXPECT_EQ(scopes_of(t, "ac"), "source.t") << "the bound was not hit, so this case shows nothing";
}

}  // namespace
}  // namespace hueloom

namespace hueloom {
namespace {

// Bytes that begin no UTF-8 character once led the matcher past a line's end; each reads as "?".
TEST(Engine, BytesThatAreNotUtf8ReadAsQuestionMarksInEveryGrammar) {
    const std::vector<std::pair<std::string, std::string>> lines = {
        {"\xde#\xdc", "?#?"},
        {"a = \"\xff\xfe\" // x\xc3", "a = \"?" "?\" // x?"},
        {"<b>\xe2\x82</b> \xed\xa0\x80 \xf4\x90\x80\x80 \xc0\xaf", "<b>?" "?</b> ?" "?" "? ?" "?" "?" "? ?" "?"},
        {"ok \xc3\xa9 \xf0\x9f\x98\x80 *\x80*", "ok \xc3\xa9 \xf0\x9f\x98\x80 *?*"},
    };
    for (const std::string& scope : grammar_set().scopes()) {
        auto g = grammar_set().compile(scope);
        ASSERT_TRUE(g) << scope;
        for (const auto& [raw, read] : lines) {
            std::vector<grammar::ScopeOp> ops, expected;
            grammar::ParserState state, expected_state;
            g->tokenize_line(raw, true, state, ops);
            g->tokenize_line(read, true, expected_state, expected);
            EXPECT_EQ(ops, expected) << scope << ": " << read;
            // Positions may repeat, since several scopes can open or close at one spot, but they
            // must not go back or pass the end of the line.
            uint32_t last = 0;
            for (const auto& op : ops) {
                EXPECT_TRUE(op.pos >= last && op.pos <= raw.size()) << scope << ": " << read;
                last = op.pos;
            }
        }
    }
}

}  // namespace
}  // namespace hueloom
