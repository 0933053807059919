// The incremental highlighter of one Markdown text.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "hueloom/document.hpp"
#include "hueloom/grammar.hpp"
#include "hueloom/interior.hpp"
#include "hueloom/scope_tree.hpp"
#include "hueloom/style.hpp"

namespace hueloom {

struct Span {
    uint32_t start_utf16 = 0;
    uint32_t len_utf16 = 0;
    uint16_t style_id = 0;
    bool operator==(const Span&) const = default;
};

struct LineSpans {
    uint32_t line = 0;
    uint64_t line_start_utf16 = 0;
    std::vector<Span> spans;
    bool operator==(const LineSpans&) const = default;
};

struct HighlightUpdate {
    std::vector<LineSpans> lines;
    std::optional<uint32_t> pending_from_line;
    int32_t line_delta = 0;
};

struct LineCache {
    grammar::ParserState parse_state;
    session::ScopeTree::Id scope_stack = session::ScopeTree::empty;  // a node of the session's tree
    std::vector<Span> spans;
    bool valid = false;
    bool overlaid = false;  // `spans` came from the fence overlay, not the grammar
    // The line's new grammar spans while its block's new overlay is still being computed: the
    // old overlay stays on show, and these take its place if the block cannot be highlighted.
    std::optional<std::vector<Span>> held_grammar;
};

// A fenced code block: its info word and its interior lines.
struct FenceRegion {
    std::string lang;         // first word of the info string, lower-cased; empty when none
    uint32_t start_line = 0;  // the line after the opening fence
    uint32_t end_line = 0;    // the line before the closing fence (or the last line); < start_line when empty
    bool operator==(const FenceRegion&) const = default;
};

namespace session {

// The fenced code blocks of the lines, in document order.
std::vector<FenceRegion> detect_fences(const std::vector<LineRecord>& lines);

struct StyleKeyHash {
    size_t operator()(const style::Style& s) const;
};

struct ScopesHash {
    size_t operator()(const std::vector<grammar::ScopeId>& scopes) const;
};

}  // namespace session

class Session {
public:
    explicit Session(const HighlightTheme& theme);

    HighlightUpdate set_text(std::string_view text);
    std::string text() const;
    HighlightUpdate set_theme(const HighlightTheme& theme);
    void set_line_budget(uint32_t lines);
    // The time a run may spend. A long line (a kilobyte or more) whose tokenizing passes it
    // stops at a token boundary and stays pending; the next runs go on from where it stopped.
    // Its spans are reported once, by the run that finishes it, and until then it keeps the
    // spans it had. A block parse that needs longer goes on in the next runs too, the block
    // keeping what it shows until then. Zero: no limit.
    void set_time_budget(std::chrono::microseconds budget) { time_budget_ = budget; }
    HighlightUpdate continue_highlight(uint32_t max_lines);
    HighlightUpdate apply_edit(const TextEdit& edit);
    std::vector<LineSpans> spans_for_lines(uint32_t first, uint32_t count) const;
    uint32_t line_count() const { return uint32_t(lines_.size()); }

    std::vector<style::Style> style_table() const { return styles_; }
    uint16_t style_id_for_stack(const ScopeStack& stack);
    uint16_t style_id_for_stack(session::ScopeTree::Id stack);
    void reset_styles();

    // Replaces the fenced-code highlighter; nothing is re-highlighted.
    void set_fence_highlighter(std::shared_ptr<interior::FenceHighlighter> highlighter) {
        fence_highlighter_ = std::move(highlighter);
        block_parses_.clear();  // what the previous highlighter kept means nothing to the new one
    }
    const std::shared_ptr<interior::FenceHighlighter>& fence_highlighter() const { return fence_highlighter_; }
    // Re-styles the supported fenced blocks whose last interior line lies in the `count` lines
    // from `first` with the fence highlighter's classes; returns the lines whose spans it changed.
    std::vector<uint32_t> apply_fence_overlay(uint32_t first, uint32_t count);
    // A block whose highlight is still unfinished from an earlier run is re-styled whatever
    // its lines; with a `deadline` the highlight of a block may stop unfinished.
    std::vector<uint32_t> apply_fence_overlay(
        uint32_t first, uint32_t count, const std::vector<FenceRegion>& blocks,
        std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);

    const std::vector<LineRecord>& lines() const { return lines_; }
    const std::vector<LineCache>& cache() const { return cache_; }
    uint32_t processed_lines() const { return processed_lines_; }

private:
    // A block's parse kept by the fence highlighter, found again by its first line and language.
    struct BlockParse {
        uint32_t start_line;
        uint32_t end_line;  // the block's last line when it was last highlighted
        std::string lang;
        std::unique_ptr<interior::BlockMemo> memo;
        bool unfinished = false;  // its last highlight ran out of time
    };

    // A line a run stopped inside: the state it was started from, the scope operations found
    // so far and where the tokenizer stopped.
    struct PausedLine {
        uint32_t line;
        grammar::ParserState start;
        session::ScopeTree::Id start_stack;
        std::vector<grammar::ScopeOp> ops;
        grammar::LinePause pause;
    };
    using Deadline = std::optional<std::chrono::steady_clock::time_point>;

    HighlightUpdate advance(uint32_t budget);
    // The grammar pass of a run: highlights lines from `first` until the state converges, the
    // text ends, `budget` lines are done or the deadline stops a long line, appending the lines
    // whose spans changed.
    void highlight_lines(uint32_t first, uint32_t budget, const std::vector<FenceRegion>& blocks, Deadline deadline,
                         std::vector<uint32_t>& changed);
    // Tokenizes `line` into `line_ops_`, going on where an earlier run stopped inside it when it
    // starts from the same state; false when the deadline stopped it part-way.
    bool tokenize(uint32_t line, grammar::ParserState& state, session::ScopeTree::Id stack, Deadline deadline);
    // The non-empty fenced blocks the fence highlighter re-styles, in document order.
    std::vector<FenceRegion> overlaid_blocks() const;
    // The last line of the first block whose highlight is unfinished, if any.
    std::optional<uint32_t> unfinished_block_end(const std::vector<FenceRegion>& blocks) const;
    // After an edit: lines still styled by an overlay that no longer applies, and blocks not
    // wholly overlaid, are put back into the run's reach.
    void schedule_overlay_changes(const std::vector<FenceRegion>& blocks);
    void remember_stack_style(session::ScopeTree::Id stack, uint16_t id);
    std::vector<Span> line_spans(const std::string& text, const std::vector<grammar::ScopeOp>& ops,
                                 session::ScopeTree::Id& stack);

    std::vector<LineRecord> lines_;
    std::vector<LineCache> cache_;
    style::GrammarTheme grammar_theme_;
    std::vector<style::Style> styles_;
    std::optional<uint32_t> pending_from_line_;
    session::ScopeTree scopes_;          // every scope stack the session has met
    std::vector<int32_t> stack_styles_;  // style id per node of `scopes_`, -1 until resolved
    // Style ids of stacks nested past the resolved depth, by the scopes they resolve from.
    std::unordered_map<std::vector<grammar::ScopeId>, uint16_t, session::ScopesHash> deep_styles_;
    std::unordered_map<style::Style, uint16_t, session::StyleKeyHash> style_ids_;
    const grammar::Grammar* syntax_;
    std::shared_ptr<interior::FenceHighlighter> fence_highlighter_;
    std::vector<BlockParse> block_parses_;
    Rgba default_fg_;
    uint32_t dirty_until_ = 0;
    uint32_t processed_lines_ = 0;
    uint32_t line_budget_ = 48;
    std::chrono::microseconds time_budget_{20000};
    std::vector<grammar::ScopeOp> line_ops_;  // scratch, reused between lines
    std::optional<PausedLine> paused_;
};

// The embedded grammar set, loaded once per process.
const grammar::Registry& grammar_set();
// The document grammar ("text.html.markdown") compiled with everything it embeds.
const grammar::Grammar& markdown_grammar();

// Highlights the built-in corpus once, so every grammar's patterns are compiled before a
// document needs them.
void warm_up();
std::string_view warm_up_corpus();

}  // namespace hueloom
