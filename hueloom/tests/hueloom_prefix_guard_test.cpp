// Leaving out regex calls that cannot match: how patterns are cut into atoms and grouped behind
// prefix guards, which bytes a match can begin with or must hold, where a search equals tries at
// its positions, and that the Markdown grammar with its embedded grammars gives the same scope
// operations and states with and without all of them.
#include <gtest/gtest.h>
// GoogleTest's POSIX <regex.h> declares a struct re_registers of its own.
#define re_registers onig_re_registers
#include <oniguruma.h>
#undef re_registers

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../src/grammar/literal_pattern.hpp"
#include "../src/grammar/match_bytes.hpp"
#include "../src/grammar/prefix_guards.hpp"
#include "../src/grammar/search_start.hpp"
#include "hueloom/document.hpp"
#include "hueloom/grammar.hpp"
#include "hueloom/json.hpp"
#include "hueloom/session.hpp"

namespace hueloom {
namespace {

using grammar::plan_prefix_guards;
using grammar::restatable_atoms;
using Atoms = std::vector<std::string>;

TEST(PrefixGuards, PatternsAreCutIntoWholeAtoms) {
    struct Case {
        const char* pattern;
        Atoms atoms;
    };
    const Case cases[] = {
        // Plain captures become non-capturing; a group of one atom is that atom.
        {R"((^|\G)([ ]{0,3})(`{3,}|~{3,})[ \t]*)", {R"((?:^|\G))", "[ ]{0,3}", "(?:`{3,}|~{3,})", R"([ \t]*)"}},
        {R"(^\s*+(#)\d{1,}?x)", {"^", R"(\s*+)", "#", R"(\d{1,}?)", "x"}},
        // Classes with a leading "]", nested classes and escaped brackets are one atom.
        {R"(^[]a][[:alpha:]&&[^q]][\]\[]+)", {"^", "[]a]", "[[:alpha:]&&[^q]]", R"([\]\[]+)"}},
        {R"(\G\x{41}\x41\p{L}é+)", {R"(\G)", R"(\x{41})", R"(\x41)", R"(\p{L})", "é+"}},
        // Look-arounds and scoped options stay as written; "{" without a count is a literal.
        {R"(^(?=a)(?<!b)(?i:c)x{y)", {"^", "(?=a)", "(?<!b)", "(?i:c)", "x", "{", "y"}},
        // The run stops before what cannot be restated.
        {R"(^(a)\1b)", {"^", "a"}},
        {R"(^(?<n>a)b)", {"^"}},
        {R"(^a(?i)b)", {"^", "a"}},
        {R"(^a\Kb)", {"^", "a"}},
        {R"(^(?:a|\k<x>))", {"^"}},
        {R"(^a(?(1)b|c))", {"^", "a"}},
        // A top-level alternative, or a stray quantifier or bracket, shares nothing.
        {R"(^a|b)", {}},
        {R"(*a)", {}},
        {R"(^[ab)", {"^"}},
    };
    for (const auto& c : cases) EXPECT_EQ(restatable_atoms(c.pattern), c.atoms) << c.pattern;
}

TEST(PrefixGuards, GroupsShareTheirLongestRunAndLookAheadAtTheNextAtom) {
    std::vector<std::optional<std::string_view>> patterns = {
        std::nullopt,                      // searched: never guarded
        R"((^|\G)([ ]{0,3})(```)[ \t]*(c))",
        R"((^|\G)([ ]{0,3})(```)[ \t]*(go))",
        R"((^|\G)[ ]{0,3}(#{1})\s)",       // shares only two atoms with the fences: a new group
        R"((^|\G)[ ]{0,3}(>))",
        R"((^|\G)[ ]{0,3}(?=\S))",
        std::nullopt,
        R"((^|\G)[ ]{0,3}x?)",             // alone, and an optional next atom narrows nothing
        R"((^|\G)[ ]{0,3}y?)",
    };
    auto guards = plan_prefix_guards(patterns);
    ASSERT_EQ(guards.size(), 2u);
    EXPECT_EQ(guards[0].source, R"((?:^|\G)[ ]{0,3}(?:```)[ \t]*(?=(?:c)|(?:(?:go))))");
    EXPECT_EQ(guards[0].members, (std::vector<size_t>{1, 2}));
    EXPECT_EQ(guards[1].source, R"((?:^|\G)[ ]{0,3}(?=(?:#{1})|(?:>)|(?:(?=\S))))");
    EXPECT_EQ(guards[1].members, (std::vector<size_t>{3, 4, 5}));
}

TEST(MatchBytes, AMatchBeginsWithOneOfTheBytesItsLeadCanTake) {
    struct Case {
        const char* pattern;
        const char* ascii;  // the printable ASCII bytes a match may begin with; nullptr: no filtering
        bool high = true;   // whether bytes from 0x80 up are allowed too
    };
    const Case cases[] = {
        {R"(\\[-`*_#+.!])", "\\", false},
        {R"((?<![\w/])(?:https?://|www\.)\S)", "hw", false},
        {R"((\*\*\*|___)(?=\S))", "*_", false},
        {R"(^[ ]{0,3}(#{1,6})\b)", " #", false},
        {R"(a?b+?c)", "ab", false},
        {R"(}?y)", "y}", false},
        {R"(\s+{1,0}/)", " /"},  // read as {0,1}
        {R"((?i:ab))", "Aa"},
        {R"(\d+|é)", "0123456789"},
        {R"([^\x00-\x60\]b-z{-\x7f])", nullptr},  // escapes in ranges are left unread
        {R"([^ -z])", "{|}~"},
        {R"((?:a|)b)", "ab", false},
        // Patterns that can match empty, or whose lead is not read, filter nothing.
        {R"(a*)", nullptr},
        {R"((?=x))", nullptr},
        {R"(a|)", nullptr},
        {R"((a)\1)", "a", false},
        {R"((?<!`)(`+)(.+?)(\1))", "`", false},
        {R"(\1a)", nullptr},
        {R"((?=(a))\1b)", nullptr},
        {R"((?i)k)", nullptr},
        {R"(a(?i)b|c)", nullptr},
        {R"([]a])", nullptr},
        {R"([$_[:alpha:]][$_[:alnum:]]*)", "$ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz"},
        {R"([^$._[:alnum:]])", " !\"#%&'()*+,-/:;<=>?@[\\]^`{|}~"},
        {R"([a[bc]])", "abc", false},
        {R"([[:ascii:]])", nullptr},
        {R"((?x) a)", nullptr},
        {R"((?i:ß))", nullptr},
        {R"(\p{L})", nullptr},
    };
    for (const auto& c : cases) {
        const auto bytes = grammar::match_bytes(c.pattern);
        if (!c.ascii) {
            EXPECT_FALSE(bytes.first_filters()) << c.pattern;
            continue;
        }
        std::string ascii;
        for (int b = 0x20; b < 0x7F; ++b)
            if (bytes.may_begin_with(static_cast<unsigned char>(b))) ascii += char(b);
        EXPECT_EQ(ascii, c.ascii) << c.pattern;
        EXPECT_EQ(bytes.may_begin_with(0xC3), c.high) << c.pattern;
    }
}

TEST(MatchBytes, AMatchHoldsAByteOfEachSetItNeedsAtOrAfterTheSearchStart) {
    struct Case {
        const char* pattern;
        const char* line;
        int from;
        bool may_match;
    };
    const Case cases[] = {
        // A mandatory literal anywhere in the pattern, after a lead that can take any byte.
        {R"(\s*+\w+\s*(\())", "call (x)", 0, true},
        {R"(\s*+\w+\s*(\())", "call x", 0, false},
        {R"(\s*+\w+\s*(\())", "(call x", 1, false},  // only before the search start
        // Optional pieces need nothing; alternatives need a byte of one of theirs.
        {R"(\w*a?b)", "a", 0, false},
        {R"(\w*a?b)", "b", 0, true},
        {R"(\w*(?:x|y)z)", "zz", 0, false},
        {R"(\w*(?:x|y)z)", "yz", 0, true},
        {R"(\w*(?:x|)z)", "z", 0, true},
        // A look-ahead's bytes lie past the start; a look-behind's may not, a negative one's never.
        {R"(\w*(?=\())", "f x", 0, false},
        {R"(\w*(?=\())", "f(", 0, true},
        {R"(\w*(?!\()x)", "x", 0, true},
        {R"(\w*(?<=\()x)", "(x", 1, true},
        // Back-references of several digits and calls are read past, needing nothing.
        {R"(\s*(a)\11)", "aa\t", 0, true},
        {R"(\s*(a|b)\g<1>c)", "abd", 0, false},
        {R"(\s*(a|b)\g<1>c)", "abc", 0, true},
        // Folded letters need either case; a bare (?i) stops the reading.
        {R"(\s*(?i:x)y)", "Xy", 0, true},
        {R"(\s*(?i)x)", "X", 0, true},
    };
    for (const auto& c : cases) {
        grammar::LineBytes line;
        line.index(c.line);
        const auto bytes = grammar::match_bytes(c.pattern);
        EXPECT_EQ(bytes.may_match_from(line, c.from), c.may_match) << c.pattern << " on " << c.line;
    }
}

// ---------------------------------------------------------------------------------------------
// The grammar set with and without both

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

struct Document {
    std::string name;
    std::string text;
};

std::string fenced(const std::string& info, const std::string& body) { return "```" + info + "\n" + body + "\n```\n"; }

// Real text for the Markdown grammar and for each embedded one: the warm-up corpus (a program
// in every fence language), the project's own notes, sources and settings in fences of their
// language, and lines at the edges of the block rules the guards stand for.
std::vector<Document> documents() {
    const std::filesystem::path root = WREN_SOURCE_DIR;
    std::vector<Document> docs{{"warm-up corpus", std::string(warm_up_corpus())}};
    for (const char* dir : {"app/sample", "fuzz/corpus/markdown_pipeline"})
        for (const auto& entry : std::filesystem::directory_iterator(root / dir))
            if (entry.path().extension() == ".md") docs.push_back({entry.path().string(), read_file(entry.path())});
    const std::pair<const char*, const char*> sources[] = {
        {"cpp", "hueloom/src/grammar/grammar.cpp"},
        {"c++", "hueloom/src/grammar/prefix_guards.cpp"},
        {"python", "hueloom/grammars/markdown_grammar.py"},
        {"py", "hueloom/tools/pack_grammars.py"},
        {"toml", "interface/wrenfold_core.toml"},
        {"javascript", "web/js/active-block-scanner.js"},
        {"js", "hueloom/bench/vscode_textmate_bench.js"},
        {"json", "web/package.json"},
        {"bash", "scripts/setup"},
        {"sh", "scripts/run"},
        {"yaml", "web/package.json"},
        {"diff", "hueloom/tests/hueloom_prefix_guard_test.cpp"},
        {"html", "core/src/pages/chat_shell.html"},
        {"css", "core/src/pages/preview.css"},
    };
    for (const auto& [info, path] : sources) {
        std::string text = read_file(root / path);
        EXPECT_FALSE(text.empty()) << path;
        docs.push_back({std::string(info) + " " + path, fenced(info, text)});
    }
    // Documentation comments at the line start: their rule's "\s+{1,0}" lets the space be absent.
    docs.push_back({"cpp doc comments", fenced("cpp", "/// A line of documentation\n//! inner\n/** A block */\nint x;")});
    docs.push_back({"block edges", R"(#
####### seven
#	tab
   ### three spaces ###
    #### four spaces
> quote
>no space
   > > nested
-
- [x] done
- [ ] open
* star
+ plus
1. one
1) paren
1234567890. too long
***
* * *
_ _ _
---
| a | b |
|---|:-:|
| 1 | 2 |
<div>
</div>

<!-- c -->
[^1]: note
[ref]: https://example.org "t"
    indented
	tab indented
text
===
more
---
```
plain
```
   ~~~~ RUST {.x}
fn f() {}
   ~~~~
````cpp
int x;
```
````
```nosuch
x
```
  ```JSON
{"a": [1, 2]}
```
> ```py
> x = 1
> ```
- ```yaml
  a: b
  ```
)"});
    return docs;
}

std::string ops_text(const std::vector<grammar::ScopeOp>& ops) {
    std::string out;
    for (const auto& op : ops)
        out += std::to_string(op.pos) + (op.scope == grammar::ScopeOp::pop ? "-" : "+" + grammar::scope_name(op.scope)) + " ";
    return out;
}

TEST(PrefixGuards, ScopesAreTheSameWithAndWithoutEveryWayOfLeavingOutRegexCalls) {
    const auto guarded = grammar_set().compile("text.html.markdown");
    const auto plain = grammar_set().compile("text.html.markdown",
                                             grammar::CompileOptions{.prefix_guards = false,
                                                                     .byte_filter = false,
                                                                     .literal_search = false,
                                                                     .position_tries = false});
    ASSERT_TRUE(guarded && plain);
    size_t lines_compared = 0;
    for (const auto& doc : documents()) {
        const auto lines = document::split_lines(doc.text);
        grammar::ParserState with, without;
        for (size_t i = 0; i < lines.size(); ++i) {
            std::vector<grammar::ScopeOp> a, b;
            guarded->tokenize_line(lines[i].text, i == 0, with, a);
            plain->tokenize_line(lines[i].text, i == 0, without, b);
            ASSERT_EQ(ops_text(a), ops_text(b)) << doc.name << " line " << i << ": " << lines[i].text;
            ASSERT_TRUE(with == without) << doc.name << " line " << i << ": " << lines[i].text;
            ++lines_compared;
        }
    }
    EXPECT_GT(lines_compared, 3000u);
}

// A grammar whose patterns overlap everywhere on lines of its few letters: matches that later
// patterns must beat by a position or two, look-behinds, \G where it holds at the search start,
// zero-width rules, and captures tokenized by patterns of their own (searched with an early end).
TEST(PrefixGuards, PositionTriesChangeNoScopesOnRandomLines) {
    grammar::Registry registry;
    registry.add(json::parse(R"J({"scopeName":"source.t","patterns":[
        {"match":"a+b","name":"ab"},
        {"match":"(?<=[ab])c","name":"c.after"},
        {"match":"\\Gd|e","name":"d.at.anchor.or.e"},
        {"match":"(?<=\\Gx)y","name":"y.behind"},
        {"match":"(c)(d+)(e?)","captures":{"1":{"name":"c"},"2":{"name":"ds","patterns":[
            {"match":"\\Gd","name":"first.d"},{"match":"(?<=d)d","name":"later.d"}]}}},
        {"begin":"\\(","end":"\\)|(?=e)","name":"paren","patterns":[
            {"match":"\\Ga","name":"first.a"},{"match":"b|(?=c)","name":"b.or.before.c"},{"include":"$self"}]},
        {"begin":"(?=xx)","end":"(?!x)","name":"xs"},
        {"match":"[^ ]{2}(?=\\))","name":"two.before.close"},
        {"match":"\\w\\b","name":"word.end"}
    ]})J"));
    const auto tried = registry.compile("source.t");
    const auto searched = registry.compile("source.t", grammar::CompileOptions{.position_tries = false});
    ASSERT_TRUE(tried && searched);
    std::mt19937 random(31337);
    const std::string letters = "aabcdexy() ";
    for (int doc = 0; doc < 3000; ++doc) {
        grammar::ParserState with, without;
        for (int i = 0; i < 3; ++i) {
            std::string line(random() % 24, ' ');
            for (auto& c : line) c = letters[random() % letters.size()];
            line += '\n';
            std::vector<grammar::ScopeOp> a, b;
            tried->tokenize_line(line, i == 0, with, a);
            searched->tokenize_line(line, i == 0, without, b);
            ASSERT_EQ(ops_text(a), ops_text(b)) << "line " << i << " of document " << doc << ": " << line;
            ASSERT_TRUE(with == without) << "line " << i << " of document " << doc << ": " << line;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The byte filter against the engine itself

void collect_patterns(const json::Value& v, std::set<std::string>& out) {
    if (v.is_array()) {
        for (const auto& item : v.array) collect_patterns(item, out);
    } else if (v.is_object()) {
        for (const auto& [key, item] : v.object) {
            if (item.is_string() && (key == "match" || key == "begin" || key == "end" || key == "while"))
                out.insert(item.string);
            else
                collect_patterns(item, out);
        }
    }
}

// Every match, begin, end and while pattern of the packed grammars.
std::set<std::string> packed_patterns() {
    std::set<std::string> patterns;
    std::istringstream names(HUELOOM_GRAMMAR_NAMES);
    for (std::string name; names >> name;)
        collect_patterns(json::parse(read_file(std::filesystem::path(HUELOOM_GRAMMAR_DIR) / (name + ".json"))), patterns);
    return patterns;
}

// A pattern compiled as the tokenizer compiles it; nullptr when Oniguruma refuses it.
OnigRegex compiled(const std::string& pattern) {
    static const bool initialized = [] {
        OnigEncoding encodings[] = {ONIG_ENCODING_UTF8};
        return onig_initialize(encodings, 1) == ONIG_NORMAL;
    }();
    OnigRegex regex = nullptr;
    OnigErrorInfo info;
    const auto* p = reinterpret_cast<const OnigUChar*>(pattern.data());
    if (!initialized || onig_new(&regex, p, p + pattern.size(), ONIG_OPTION_CAPTURE_GROUP, ONIG_ENCODING_UTF8,
                                 ONIG_SYNTAX_DEFAULT, &info) != ONIG_NORMAL)
        return nullptr;
    return regex;
}

// Every line of the short texts written for edge cases and a sample of the long ones, and
// random lines of printable ASCII, tabs and multi-byte characters (a fixed seed, so that a
// failure repeats).
std::vector<std::string> sample_lines() {
    std::vector<std::string> lines;
    size_t n = 0;
    for (const auto& doc : documents())
        for (const auto& line : document::split_lines(doc.text))
            if (doc.text.size() < 2000 || n++ % 53 == 0) lines.push_back(line.text);
    std::mt19937 random(20261216);
    const std::vector<std::string> pieces = {"\t", "é", "€", "ß", "\n"};
    for (int i = 0; i < 200; ++i) {
        std::string line;
        const int length = int(random() % 50) + 1;
        for (int k = 0; k < length; ++k) {
            const unsigned pick = random() % 100;
            if (pick < 5) line += pieces[pick];
            else line += char(' ' + random() % 95);
        }
        lines.push_back(line);
    }
    return lines;
}

TEST(MatchBytes, WhereTheFilterRulesAMatchOutOnigurumaFindsNone) {
    const std::set<std::string> patterns = packed_patterns();
    ASSERT_GT(patterns.size(), 2000u);
    const auto lines = sample_lines();

    OnigRegion* region = onig_region_new();
    // The engine's own backtracking bound: a search past it finds nothing there either.
    OnigMatchParam* param = onig_new_match_param();
    onig_initialize_match_param(param);
    onig_set_retry_limit_in_match_of_match_param(param, 200000);
    size_t ruled_out = 0;
    for (const auto& pattern : patterns) {
        const auto bytes = grammar::match_bytes(pattern);
        if (!bytes.filters()) continue;
        OnigRegex regex = compiled(pattern);
        if (!regex) continue;
        for (const auto& line : lines) {
            grammar::LineBytes index;
            index.index(line);
            const auto* s = reinterpret_cast<const OnigUChar*>(line.data());
            const int n = int(line.size());
            for (int from : {0, n / 3, n / 2}) {
                if ((static_cast<unsigned char>(line[size_t(from)]) & 0xC0) == 0x80) continue;  // inside a character
                if (!bytes.may_match_from(index, from)) {
                    ++ruled_out;
                    EXPECT_LT(onig_search_with_param(regex, s, s + n, s + from, s + n, region, ONIG_OPTION_NONE, param), 0)
                        << "searched from " << from << ": " << pattern << "\non: " << line;
                }
                if (!bytes.may_match_at(index, from, static_cast<unsigned char>(line[size_t(from)]))) {
                    ++ruled_out;
                    EXPECT_LT(onig_match_with_param(regex, s, s + n, s + from, region, ONIG_OPTION_NONE, param), 0)
                        << "matched at " << from << ": " << pattern << "\non: " << line;
                }
            }
        }
        onig_free(regex);
    }
    onig_free_match_param(param);
    onig_region_free(region, 1);
    EXPECT_GT(ruled_out, 100000u);
}

// ---------------------------------------------------------------------------------------------
// Plain-text patterns against the engine itself

TEST(LiteralPatterns, ReadOnlyWhatIsPlainText) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"\\|", "|"},          {";", ";"},           {"::", "::"},        {"\\$\\{", "${"},
        {"=>", "=>"},           {"a-b c", "a-b c"},   {"", std::nullopt},  {"\\w", std::nullopt},
        {"\\1", std::nullopt}, {"a|b", std::nullopt}, {"a*", std::nullopt}, {"^x", std::nullopt},
        {"x$", std::nullopt},   {"{", std::nullopt},  {"}", std::nullopt}, {"\\", std::nullopt},
        {"é", std::nullopt},    {"a.b", std::nullopt}, {"\\G", std::nullopt}, {"(?i)x", std::nullopt},
    };
    for (const auto& [pattern, literal] : cases) EXPECT_EQ(grammar::plain_literal(pattern), literal) << pattern;
}

TEST(LiteralPatterns, FoundWhereOnigurumaFindsThem) {
    const std::set<std::string> patterns = packed_patterns();
    std::vector<std::string> lines;
    for (auto& line : sample_lines())
        if (std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            lines.push_back(std::move(line));
    // Lines where the common plain patterns do occur, at the edges too.
    for (const char* line : {"|a|b|", "a::b::", "f(x); g(y);", "${x} => {y}", "x->y <- z", "...", "\\"})
        lines.emplace_back(line);

    OnigRegion* region = onig_region_new();
    size_t literals = 0, found = 0;
    for (const auto& pattern : patterns) {
        const auto literal = grammar::plain_literal(pattern);
        if (!literal) continue;
        ++literals;
        OnigRegex regex = compiled(pattern);
        ASSERT_NE(regex, nullptr) << pattern;
        for (const auto& line : lines) {
            const auto* s = reinterpret_cast<const OnigUChar*>(line.data());
            const int n = int(line.size());
            for (int from : {0, 1, n / 3, n / 2, n})
                for (int end : {n, n - 1, 2 * n / 3}) {
                    if (from > n || end < from) continue;
                    const int rc = onig_search(regex, s, s + end, s + from, s + end, region, ONIG_OPTION_NONE);
                    const int at = grammar::find_literal(line, from, end, *literal);
                    ASSERT_EQ(at, rc < 0 ? -1 : rc) << pattern << " from " << from << " to " << end << " on: " << line;
                    if (rc < 0) continue;
                    ++found;
                    EXPECT_EQ(region->num_regs, 1) << pattern;
                    EXPECT_EQ(region->end[0], at + int(literal->size())) << pattern;
                }
        }
        onig_free(regex);
    }
    onig_region_free(region, 1);
    EXPECT_GT(literals, 20u);
    EXPECT_GT(found, 1000u);
}

// ---------------------------------------------------------------------------------------------
// Searches as tries at their positions

TEST(SearchStart, GIsTestedBehindAnAttemptOnlyFromALookBehind) {
    const std::pair<const char*, bool> cases[] = {
        {R"(\Gab)", false},
        {R"((?:^|\G|(?<=[;}]))\s*x)", false},  // beside a look-behind, not in it
        {R"((?<=a)\Gb)", false},
        {R"((?<=\Ga)b)", true},
        {R"((?<!x(?:y|\G))z)", true},
        {R"((?<=(a))\G\g<1>)", false},
        {R"((?<=\g<1>)(\G))", true},  // the call runs \G inside the look-behind
        {R"((?<n>\G)a)", false},      // a named group is no look-behind
        {R"([(?<=]\G)", false},       // brackets in a class open nothing
        {R"(\(?<=\G)", false},
        {R"((?x) (?<= \G ))", true},  // extended syntax is not read
    };
    for (const auto& [pattern, behind] : cases) EXPECT_EQ(grammar::g_tested_behind_attempt(pattern), behind) << pattern;
}

// What the tokenizer relies on to try a pattern position by position: a search from `from` finds
// the first position at or after it where a match at that spot succeeds, with the same groups,
// where \G holds at `from` alone; so the search equals a try at `from` followed by tries at the
// later positions with \G held nowhere, on every pattern of the packed grammars whose \G is not
// tested from a look-behind.
TEST(SearchStart, ASearchEqualsTriesAtItsPositions) {
    const std::set<std::string> patterns = packed_patterns();
    std::vector<std::string> lines;
    size_t n = 0;
    for (const auto& line : sample_lines())
        if (line.size() <= 48 && n++ % 8 == 0) lines.push_back(line);
    ASSERT_GT(lines.size(), 30u);

    OnigRegion* region = onig_region_new();
    OnigRegion* tried = onig_region_new();
    const auto groups = [](const OnigRegion* r) {
        std::vector<int> bounds;
        for (int g = 0; g < r->num_regs; ++g) bounds.insert(bounds.end(), {r->beg[g], r->end[g]});
        return bounds;
    };
    const auto inside_character = [](const std::string& line, int at) {
        return at < int(line.size()) && (static_cast<unsigned char>(line[size_t(at)]) & 0xC0) == 0x80;
    };
    size_t matched = 0;
    for (const auto& pattern : patterns) {
        if (grammar::g_tested_behind_attempt(pattern)) continue;
        OnigRegex regex = compiled(pattern);
        if (!regex) continue;
        for (const auto& line : lines) {
            const auto* s = reinterpret_cast<const OnigUChar*>(line.data());
            const int size = int(line.size());
            for (int from : {0, size / 3}) {
                if (inside_character(line, from)) continue;
                const int found = onig_search(regex, s, s + size, s + from, s + size, region, ONIG_OPTION_NONE);
                int first = -1;
                for (int at = from; at <= size && first < 0; ++at) {
                    if (inside_character(line, at)) continue;
                    const OnigOptionType away = at == from ? ONIG_OPTION_NONE : ONIG_OPTION_NOT_BEGIN_POSITION;
                    if (onig_match(regex, s, s + size, s + at, tried, away) >= 0) first = at;
                }
                ASSERT_EQ(first, found < 0 ? -1 : found) << pattern << "\nfrom " << from << " on: " << line;
                if (found < 0) continue;
                ++matched;
                EXPECT_EQ(groups(tried), groups(region)) << pattern << "\nfrom " << from << " on: " << line;
            }
        }
        onig_free(regex);
    }
    onig_region_free(tried, 1);
    onig_region_free(region, 1);
    EXPECT_GT(matched, 10000u);
}

}  // namespace
}  // namespace hueloom
