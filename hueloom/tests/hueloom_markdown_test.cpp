// Scopes of our Markdown grammar, and the fenced languages it embeds.
#include <gtest/gtest.h>

#include "hueloom/session.hpp"
#include "scope_dump.hpp"

namespace hueloom {
namespace {

using testing::dump;
using testing::scopes_of;
using testing::tokenize;

// Runs a whole text, which may have many lines, through the one shared Markdown grammar and
// returns the tokens of all its lines.
std::vector<testing::Token> md(std::string_view text) { return tokenize(markdown_grammar(), text); }

bool ends_with(const std::string& s, std::string_view suffix) {
    // The length test must come first. The sizes are unsigned, so for a 3-character `s` and a
    // 4-character suffix the subtraction would wrap to a huge offset and compare would throw. An
    // empty suffix fits every string.
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Each row checks one token of a short text. Only the inner end of its scope stack is compared, so
// a row need not spell out the outer scopes, and the root scope is checked apart for all rows.
// Nesting that matters is written out: "> > deep" names the quote scope twice, so a stack with a
// single quote level fails.
TEST(MarkdownGrammar, ConstructsYieldTheirScopes) {
    struct Case {
        const char* text;
        // May be just a part of a token: "snake" stands for the unbroken word snake_case_word,
        // whose underscores must not start emphasis.
        const char* needle;
        const char* innermost;  // the scopes the needle's stack ends with
    } cases[] = {
        {"# Title\n", "#", "markup.heading.1.markdown punctuation.definition.heading.markdown"},
        {"# Title\n", "Title", "markup.heading.1.markdown entity.name.section.markdown"},
        {"## Two ##\n", "Two", "markup.heading.2.markdown entity.name.section.markdown"},
        {"###### Six\n", "Six", "markup.heading.6.markdown entity.name.section.markdown"},
        {"Title\n=====\n", "===", "markup.heading.1.setext.markdown punctuation.definition.heading.setext.markdown"},
        {"Title\n---\n", "---", "markup.heading.2.setext.markdown punctuation.definition.heading.setext.markdown"},
        {"a **b** c\n", "b", "markup.bold.markdown"},
        {"a **b** c\n", "**", "markup.bold.markdown punctuation.definition.bold.markdown"},
        {"a *b* c\n", "b", "markup.italic.markdown"},
        {"a _b_ c\n", "_", "markup.italic.markdown punctuation.definition.italic.markdown"},
        {"a ***b*** c\n", "b", "markup.bold.markdown markup.italic.markdown"},
        {"snake_case_word\n", "snake", "meta.paragraph.markdown"},
        {"a ~~b~~ c\n", "b", "markup.strikethrough.markdown"},
        {"a ~~b~~ c\n", "~~", "markup.strikethrough.markdown punctuation.definition.strikethrough.markdown"},
        {"a `x` b\n", "x", "markup.raw.inline.markdown"},
        {"a ``x ` y`` b\n", "x ` y", "markup.raw.inline.markdown"},
        {"[text](http://a.b \"T\")\n", "text", "meta.link.inline.markdown meta.link.inline.description.markdown"},
        {"[text](http://a.b \"T\")\n", "http", "meta.link.inline.markdown markup.underline.link.markdown"},
        {"[text](http://a.b \"T\")\n", "\"T\"", "meta.link.inline.markdown string.other.link.description.title.markdown"},
        {"[text](http://a.b \"T\")\n", "(", "meta.link.inline.markdown punctuation.definition.metadata.markdown"},
        {"[text][ref]\n", "text", "meta.link.reference.markdown meta.link.reference.description.markdown"},
        {"[text][]\n", "text", "meta.link.reference.literal.markdown meta.link.reference.literal.description.markdown"},
        {"![alt](img.png)\n", "alt", "meta.image.inline.markdown meta.image.inline.description.markdown"},
        {"![alt][r]\n", "alt", "meta.image.reference.markdown meta.image.reference.description.markdown"},
        {"[ref]: http://x.y \"t\"\n", "http", "meta.link.reference.def.markdown markup.underline.link.markdown"},
        {"<https://x.y>\n", "https", "meta.link.inet.markdown"},
        {"see https://x.y/z.\n", "https", "meta.link.inet.markdown"},
        {"<me@x.y>\n", "me@", "meta.link.email.lt-gt.markdown"},
        {"a \\* b\n", "\\*", "constant.character.escape.markdown"},
        {"> quoted\n", ">", "markup.quote.markdown punctuation.definition.blockquote.markdown"},
        {"> quoted\n", "quoted", "markup.quote.markdown meta.paragraph.markdown"},
        {"> > deep\n", "deep", "markup.quote.markdown markup.quote.markdown meta.paragraph.markdown"},
        {"- item\n", "-", "markup.list.unnumbered.markdown punctuation.definition.list.begin.markdown"},
        {"1. item\n", "1.", "markup.list.numbered.markdown punctuation.definition.list.begin.markdown"},
        {"- item\n  more\n", "more", "markup.list.unnumbered.markdown meta.paragraph.markdown"},
        {"| a | b |\n|---|:-:|\n| c | d |\n", "a", "markup.table.markdown meta.table.header.markdown"},
        {"| a | b |\n|---|:-:|\n| c | d |\n", "|", "meta.table.header.markdown punctuation.separator.table-cell.markdown"},
        // The table's first row ends it, as in the reference engine: its row rule then matches
        // nothing at the line end, and every row is read as a table of its own.
        {"| a | b |\n|---|:-:|\n| c | d |\n", "c", "markup.table.markdown meta.table.header.markdown"},
        {"***\n", "***", "meta.separator.markdown punctuation.definition.thematic-break.markdown"},
        {"- - -\n", "- - -", "meta.separator.markdown punctuation.definition.thematic-break.markdown"},
        {"<div class=\"x\">\n", "div", "meta.html-block.markdown meta.tag.structure.div.start.html entity.name.tag.html"},
        {"a <b>x</b>\n", "b", "meta.tag.inline.markdown entity.name.tag.markdown"},
        {"a <!-- c --> b\n", " c ", "comment.block.html.markdown"},
        {"a[^1] b\n", "^1", "meta.link.footnote.markdown markup.underline.link.footnote.markdown"},
        {"[^1]: note\n", "^1", "meta.footnote.definition.markdown markup.underline.link.footnote.markdown"},
        {"[^1]: note\n", "note", "meta.footnote.definition.markdown meta.paragraph.markdown"},
        {"    code\n", "code", "markup.raw.block.markdown"},
        {"```julia\nx = 1\n```\n", "x = 1", "markup.raw.code-fence.julia.markdown-gfm"},
        {"```html+php\nx\n```\n", "x", "markup.raw.code-fence.html-php.markdown-gfm"},
        {"```mystery\nx\n```\n", "x", "markup.raw.code-fence.markdown-gfm"},
        {"```\nx\n```\n", "x", "markup.raw.code-fence.markdown-gfm"},
        {"```Python\nx\n```\n", "Python", "markup.raw.code-fence.python.markdown-gfm constant.other.language-name.markdown"},
        {"~~~rust\nx\n~~~\n", "~~~", "markup.raw.code-fence.rust.markdown-gfm punctuation.definition.raw.code-fence.markdown"},
    };
    for (const auto& c : cases) {
        auto t = md(c.text);
        std::string got = scopes_of(t, c.needle);
        // The message prints the scopes found and then all tokens, because a wrong scope often
        // comes from a token that was cut in another place.
        EXPECT_TRUE(ends_with(got, c.innermost)) << c.text << "needle '" << c.needle << "' got: " << got << "\n"
                                                 << dump(t);
        // With a start position of 0, rfind can match only at the very beginning, so this asks
        // whether the stack starts with the root scope, without a search through the rest.
        EXPECT_EQ(got.rfind("text.html.markdown", 0), 0u) << c.text;
    }
}

// Several blocks leave a construct open, such as the Python string begun with three quotes. Its
// own grammar would carry it on over the next lines, so the closing fence has to end the embedded
// rules at whatever depth they are. The last two rows put the fence inside a quote and a list
// item, where the fence is seen only behind the prefix or the indent of its container.
TEST(MarkdownGrammar, FencesAreHighlightedByTheirGrammarAndEndAtTheClosingFence) {
    struct Case {
        const char* text;
        const char* inside;     // a token inside the block
        // Looked for anywhere in the stack, as the embedded grammar may put more scopes around it.
        // It may also be the front part of a scope, as "string.quoted" in the last row.
        const char* inner;      // a scope it must carry
        const char* after;      // a token after the closing fence
    } cases[] = {
        {"```python\ns = \"\"\"never closed\n```\nafter\n", "never", "string.quoted.multi.python", "after"},
        {"```py\ndef f(): pass\n```\nafter\n", "def", "storage.type.function.python", "after"},
        {"```rust\nlet s = \"open\n```\nafter\n", "open", "string.quoted.double.rust", "after"},
        {"```rs\n/* open comment\n```\nafter\n", "open", "comment.block.rust", "after"},
        {"```json\n{\"k\": \"open\n```\nafter\n", "open", "string.quoted.double.json", "after"},
        {"> ```json\n> {\"k\": 1}\n> ```\n> after\n", "1", "constant.numeric.json", "after"},
        {"- item\n\n  ```python\n  x = \"open\n  ```\n  after\n", "open", "string.quoted", "after"},
    };
    for (const auto& c : cases) {
        auto t = md(c.text);
        std::string in = scopes_of(t, c.inside);
        EXPECT_NE(in.find(c.inner), std::string::npos) << c.text << dump(t);
        std::string out = scopes_of(t, c.after);
        // Two separate leftovers are ruled out: the scope of the fenced block itself and the scope
        // that wraps its embedded content. Other scopes are allowed, since in the quote and list
        // rows "after" still belongs to the container.
        EXPECT_EQ(out.find("code-fence"), std::string::npos) << c.text << dump(t);
        EXPECT_EQ(out.find("meta.embedded"), std::string::npos) << c.text;
    }
}

// Guards the link between the corpus and the embedded grammars: if the sample for a language goes
// missing, or its fence no longer leads to its grammar, the count for that language drops and the
// test names it.
TEST(MarkdownGrammar, TheWarmUpCorpusReachesEveryEmbeddedGrammar) {
    auto t = md(warm_up_corpus());
    // These are the last parts of the embedded block scopes, not the words written after a fence.
    // A language added to the corpus is checked only once it is listed here.
    const char* langs[] = {"python", "javascript", "java",  "cpp",    "csharp", "typescript", "c",      "sql",
                           "go",     "rust",       "kotlin", "swift", "shell",  "objc",       "json",   "dockerfile",
                           "toml",   "diff",       "css",   "html",   "yaml",   "objcpp"};
    for (const char* lang : langs) {
        std::string embedded = std::string("meta.embedded.block.") + lang;
        size_t scoped = 0;  // tokens inside the block that the embedded grammar gave a scope of its own
        for (const auto& tok : t) {
            // The added space makes the name end there, so "c" does not count tokens of "cpp",
            // "css" or "csharp", nor "java" those of "javascript". It also asks for a deeper
            // scope: where the embedded scope is the last in the stack no space follows, so the
            // token is plain text to that grammar and is not counted.
            auto at = tok.scopes.find(embedded + " ");
            if (at != std::string::npos && tok.scopes.size() > at + embedded.size() + 1) ++scoped;
        }
        // At least four tokens must have a scope of their own. A stray match or two would not show
        // that the grammar is at work.
        EXPECT_GT(scoped, 3u) << lang;
    }
}

}  // namespace
}  // namespace hueloom

namespace hueloom {
namespace {

// After a task box the item's text is read as usual: emphasis, code and links keep their scopes.
TEST(MarkdownGrammar, TaskItemsHighlightTheTextAfterTheBox) {
    // Unlike the tables above, each row gives the full token list, so a token split, joined or
    // dropped by mistake fails the row even when its scopes are right. The line feed is part of
    // the text and shows up inside the brackets, so some entries run over two lines of output.
    struct Case {
        const char* text;
        const char* expected;  // every token: line, [text], its scopes after "text.html.markdown"
    } cases[] = {
        {"- [x] **b**\n",
         "0 [-] markup.list.unnumbered.markdown punctuation.definition.list.begin.markdown\n"
         "0 [ ] markup.list.unnumbered.markdown\n"
         "0 [[] markup.list.unnumbered.markdown meta.task.markdown punctuation.definition.task.markdown\n"
         "0 [x] markup.list.unnumbered.markdown meta.task.markdown constant.language.task-state.markdown\n"
         "0 []] markup.list.unnumbered.markdown meta.task.markdown punctuation.definition.task.markdown\n"
         "0 [ ] markup.list.unnumbered.markdown meta.paragraph.markdown\n"
         "0 [**] markup.list.unnumbered.markdown meta.paragraph.markdown markup.bold.markdown "
         "punctuation.definition.bold.markdown\n"
         "0 [b] markup.list.unnumbered.markdown meta.paragraph.markdown markup.bold.markdown\n"
         "0 [**] markup.list.unnumbered.markdown meta.paragraph.markdown markup.bold.markdown "
         "punctuation.definition.bold.markdown\n"
         "0 [\n] markup.list.unnumbered.markdown meta.paragraph.markdown\n"},
        {"1. [ ] `c` [l](u)\n  *i*\n",
         "0 [1.] markup.list.numbered.markdown punctuation.definition.list.begin.markdown\n"
         "0 [ ] markup.list.numbered.markdown\n"
         "0 [[] markup.list.numbered.markdown meta.task.markdown punctuation.definition.task.markdown\n"
         "0 [ ] markup.list.numbered.markdown meta.task.markdown constant.language.task-state.markdown\n"
         "0 []] markup.list.numbered.markdown meta.task.markdown punctuation.definition.task.markdown\n"
         "0 [ ] markup.list.numbered.markdown meta.paragraph.markdown\n"
         "0 [`] markup.list.numbered.markdown meta.paragraph.markdown markup.raw.inline.markdown "
         "punctuation.definition.raw.markdown\n"
         "0 [c] markup.list.numbered.markdown meta.paragraph.markdown markup.raw.inline.markdown\n"
         "0 [`] markup.list.numbered.markdown meta.paragraph.markdown markup.raw.inline.markdown "
         "punctuation.definition.raw.markdown\n"
         "0 [ ] markup.list.numbered.markdown meta.paragraph.markdown\n"
         "0 [[] markup.list.numbered.markdown meta.paragraph.markdown meta.link.inline.markdown "
         "punctuation.definition.link.description.begin.markdown\n"
         "0 [l] markup.list.numbered.markdown meta.paragraph.markdown meta.link.inline.markdown "
         "meta.link.inline.description.markdown\n"
         "0 []] markup.list.numbered.markdown meta.paragraph.markdown meta.link.inline.markdown "
         "punctuation.definition.link.description.end.markdown\n"
         "0 [(] markup.list.numbered.markdown meta.paragraph.markdown meta.link.inline.markdown "
         "punctuation.definition.metadata.markdown\n"
         "0 [u] markup.list.numbered.markdown meta.paragraph.markdown meta.link.inline.markdown "
         "markup.underline.link.markdown\n"
         "0 [)] markup.list.numbered.markdown meta.paragraph.markdown meta.link.inline.markdown "
         "punctuation.definition.metadata.markdown\n"
         "0 [\n] markup.list.numbered.markdown meta.paragraph.markdown\n"
         "1 [  ] markup.list.numbered.markdown\n"  // the list's own continuation
         "1 [*] markup.list.numbered.markdown meta.paragraph.markdown markup.italic.markdown "
         "punctuation.definition.italic.markdown\n"
         "1 [i] markup.list.numbered.markdown meta.paragraph.markdown markup.italic.markdown\n"
         "1 [*] markup.list.numbered.markdown meta.paragraph.markdown markup.italic.markdown "
         "punctuation.definition.italic.markdown\n"
         "1 [\n] markup.list.numbered.markdown meta.paragraph.markdown\n"},
        // Not a task: no space after the box.
        {"- [x]y\n",
         "0 [-] markup.list.unnumbered.markdown punctuation.definition.list.begin.markdown\n"
         "0 [ ] markup.list.unnumbered.markdown\n"
         "0 [[x]y\n] markup.list.unnumbered.markdown meta.paragraph.markdown\n"},
    };
    for (const auto& c : cases) {
        std::string got;
        for (const auto& t : md(c.text)) {
            // Cuts off the 18 characters of the root scope that every stack is expected to start
            // with. What is left begins with the space before the next scope, which is why no
            // space is added after the bracket below. A token with the root scope alone leaves an
            // empty string; a stack shorter than the root would make substr throw.
            std::string scopes = t.scopes.substr(std::string_view("text.html.markdown").size());
            got += std::to_string(t.line) + " [" + t.text + "]" + scopes + "\n";
        }
        // Compares the whole dump as one string, so the order of the tokens and their line numbers
        // count as well. On a mismatch the test prints both dumps, which shows the first token
        // that went astray.
        EXPECT_EQ(got, c.expected) << c.text;
    }
}

}  // namespace
}  // namespace hueloom
