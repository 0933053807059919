/*
 * Turns the Rust code of a fenced block into styled spans by running a tree-sitter highlight query
 * and flattening its events. A static table ties query capture names to the captures used here,
 * and its order is shared by the configuration and by the lookup that reads events back. One path
 * parses from scratch. The other keeps a memo per block, so a later call can start from the
 * previous tree or pick up a parse that outlived its time limit. The caller has to pass the same
 * memo back for that to work.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "hueloom/treesitter.hpp"

#include "background_parse.hpp"

extern "C" const TSLanguage* tree_sitter_rust(void);

namespace hueloom::treesitter {

namespace rust_queries {
extern const std::string_view highlights;
extern const std::string_view injections;
}  // namespace rust_queries

namespace {

using interior::Capture;

struct Recognised {
    const char* name;
    Capture capture;
};

// A row's position is the highlight number found in events, so names and captures must stay in one
// table. Number 0 gives Keyword, 4 gives Type.
constexpr Recognised recognised[] = {
    {"keyword", Capture::Keyword},
    {"function.method", Capture::Function},
    {"function.macro", Capture::Function},
    {"function", Capture::Function},
    {"type.builtin", Capture::Type},
    {"constructor", Capture::Type},
    {"type", Capture::Type},
    {"string.special", Capture::String},
    {"string", Capture::String},
    {"number", Capture::Number},
    {"constant.builtin", Capture::Constant},
    {"constant", Capture::Constant},
    {"comment", Capture::Comment},
    {"attribute", Capture::Attribute},
    {"field", Capture::Attribute},
    {"property", Capture::Attribute},
    {"variable.parameter", Capture::Parameter},
    {"operator", Capture::Operator},
    {"punctuation.bracket", Capture::Punctuation},
    {"punctuation.delimiter", Capture::Punctuation},
    {"punctuation", Capture::Punctuation},
};

// Being noreturn, it lets callers end a branch here without returning a value.
[[noreturn]] void fatal(const char* message) {
    std::fprintf(stderr, "hueloom: %s\n", message);
    std::abort();
}

}  // namespace

const TSLanguage* rust_language() { return tree_sitter_rust(); }

const std::vector<std::string>& recognised_names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const auto& r : recognised) out.emplace_back(r.name);
        return out;
    }();
    return names;
}

// With 21 rows, 20 is the last valid number; 21 or more aborts instead of reading past the table.
interior::Capture capture_for_highlight(uint32_t highlight) {
    if (highlight >= std::size(recognised)) fatal("highlight index outside the recognised names");
    return recognised[highlight].capture;
}

// Built once, on first use, and never deleted, so the reference stays valid until the process
// ends.
const HighlightConfiguration& rust_configuration() {
    static const HighlightConfiguration* config = [] {
        try {
            return new HighlightConfiguration(rust_language(), "rust", rust_queries::highlights,
                                              rust_queries::injections, recognised_names());
        } catch (const QueryError&) {
            fatal("tree-sitter-rust's bundled highlights query is well-formed");
        }
    }();
    return *config;
}

bool TreeSitterFenceHighlighter::supports(std::string_view lang) const { return lang == "rs" || lang == "rust"; }

namespace {

// The block's code and syntax tree from its last highlight, and the parse of newer code a run
// stopped waiting for.
struct RustBlockMemo final : interior::BlockMemo {
    // The text that `tree` was parsed from; the two are replaced together, and neither changes
    // while `parse` is set.
    std::string code;
    TreePtr tree;
    // Set only while a parse is outstanding. Declared after `tree`, so it is destroyed first.
    std::unique_ptr<BackgroundParse> parse;
    Highlighter highlighter;
};

// The innermost open capture wins. Start Attribute, source 0-2, Start String, source 2-5, End,
// source 5-6, End gives Attribute 0+2, String 2+3, Attribute 5+1.
std::vector<interior::InteriorSpan> spans_of(const std::vector<HighlightEvent>& events) {
    std::vector<interior::InteriorSpan> spans;
    std::vector<Capture> stack;
    for (const auto& ev : events) {
        switch (ev.kind) {
            case HighlightEvent::Kind::Start: stack.push_back(capture_for_highlight(ev.highlight)); break;
            case HighlightEvent::Kind::Source:
                // Text outside every capture gets no span, and neither does an empty range.
                if (ev.start < ev.end && !stack.empty())
                    spans.push_back({ev.start, ev.end - ev.start, stack.back()});
                break;
            case HighlightEvent::Kind::End:
                if (!stack.empty()) stack.pop_back();
                break;
        }
    }
    return spans;
}

// Injected token trees would be Rust again: no second pass over them.
const InjectionLookup no_injections = [](std::string_view) -> const HighlightConfiguration* { return nullptr; };

}  // namespace

std::optional<std::vector<interior::InteriorSpan>> TreeSitterFenceHighlighter::highlight(std::string_view lang,
                                                                                       std::string_view code) const {
    if (!supports(lang)) return std::nullopt;
    Highlighter highlighter;
    auto result = highlighter.highlight(rust_configuration(), code, no_injections);
    // A block with syntax errors is still overlaid: the parse recovers around them, and falling
    // back would flip the block's styling at every keystroke that briefly breaks the code.
    if (!result) return std::nullopt;
    return spans_of(result->events);
}

std::optional<std::vector<interior::InteriorSpan>> TreeSitterFenceHighlighter::highlight_block(
    std::string_view lang, std::string_view code, std::unique_ptr<interior::BlockMemo>& memo) const {
    // A zero limit sets no deadline, so the block is parsed on the calling thread unless the memo
    // already holds a parse, which is waited for first.
    auto attempt = highlight_block_within(lang, code, memo, std::chrono::microseconds(0));
    if (attempt.outcome != interior::BlockAttempt::Outcome::Done) return std::nullopt;
    return std::move(attempt.spans);
}

interior::BlockAttempt TreeSitterFenceHighlighter::highlight_block_within(std::string_view lang, std::string_view code,
                                                                          std::unique_ptr<interior::BlockMemo>& memo,
                                                                          std::chrono::microseconds limit) const {
    using Outcome = interior::BlockAttempt::Outcome;
    if (!supports(lang)) return {};
    // A null memo or one of another type yields null here and is replaced by an empty one.
    auto* kept = dynamic_cast<RustBlockMemo*>(memo.get());
    if (!kept) {
        memo = std::make_unique<RustBlockMemo>();
        kept = static_cast<RustBlockMemo*>(memo.get());
    }
    const HighlightConfiguration& config = rust_configuration();  // made on first use, not timed
    std::optional<std::chrono::steady_clock::time_point> deadline;
    if (limit.count() > 0) deadline = std::chrono::steady_clock::now() + limit;
    // A block that cannot be highlighted forgets what it kept.
    const auto finished = [&](std::optional<Highlighter::Result> result) -> interior::BlockAttempt {
        if (!result) {
            // This destroys what `kept` points to, so nothing may use it afterwards.
            memo.reset();
            return {};
        }
        // Stored only after the highlighter has run, because highlight_again needs the old text
        // beside the old tree.
        kept->code.assign(code);
        return {Outcome::Done, spans_of(result->events)};
    };
    // Takes at most two passes: the first may collect a parse of older text, the second deals with
    // the current code. Both share one deadline.
    while (true) {
        // With a deadline, only code up to the threshold is parsed inline; at a threshold of 0
        // that is just an empty block.
        if (!kept->parse && (!deadline || code.size() <= inline_parse_bytes_))
            return finished(kept->highlighter.highlight_again(config, kept->code, code, kept->tree, no_injections));
        // The parse may outlive this call, so it gets its own copy of the code rather than the
        // caller's view.
        if (!kept->parse)
            kept->parse = std::make_unique<BackgroundParse>(config.language(), kept->code, std::string(code), kept->tree.get());
        // On a timeout the parse stays in the memo, and the next call waits for it instead of
        // starting another.
        if (!kept->parse->wait_until(deadline)) return {Outcome::Unfinished, {}};
        TreePtr parsed = kept->parse->take_tree();
        std::string parsed_code = kept->parse->code();
        kept->parse.reset();
        if (!parsed) return finished(std::nullopt);
        if (parsed_code == code)
            return finished(kept->highlighter.highlight_parsed(config, code, std::move(parsed), kept->tree, no_injections));
        // The code changed while it was being parsed: that tree is where the next parse starts.
        kept->tree = std::move(parsed);
        // Moves along with the tree, or the next parse would compare the new code with the wrong
        // text.
        kept->code = std::move(parsed_code);
    }
}

}  // namespace hueloom::treesitter
