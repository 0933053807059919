/*
 * Keeps a text as lines with cached spans and re-highlights just what a change can reach.
 * set_text, set_theme and apply_edit mark the work in pending_from_line_ and dirty_until_, then
 * call advance, which makes one bounded run and returns the changed lines and where work is left;
 * continue_highlight makes the next run. Each cache entry holds the parser state and scope stack
 * its line starts from, so a run can resume there or stop where nothing differs. After the grammar
 * run, the fence overlay replaces the spans of finished code blocks. Spans carry style ids, which
 * are indexes into styles_.
 */
#include "hueloom/session.hpp"

#include <algorithm>
#include <random>

#include "seeded_hash.hpp"
#include "spans.hpp"

namespace hueloom {

namespace session {

// Drawn once per process and then fixed, because hash tables built with it would lose their
// entries if it changed. Two draws fill the upper and lower halves.
uint64_t hash_seed() {
    static const uint64_t seed = [] {
        std::random_device rd;
        return (uint64_t(rd()) << 32) ^ rd();
    }();
    return seed;
}

size_t StyleKeyHash::operator()(const style::Style& s) const {
    uint64_t v = (uint64_t(s.fg[0]) << 24) | (uint64_t(s.fg[1]) << 16) | (uint64_t(s.fg[2]) << 8) | s.fg[3];
    // The colour moves up three bits to make room for the flags, so styles that differ in bold,
    // italic or monospace alone still differ before mixing.
    v = (v << 3) | (s.bold ? 4 : 0) | (s.italic ? 2 : 0) | (s.monospace ? 1 : 0);
    return size_t(mix(hash_seed(), v));
}

}  // namespace session

namespace {

// Only a line this long is cut by the time budget. A shorter one costs little, so the runs of
// ordinary notes keep the shape the line budget gives them, even while the first lines pay for
// compiling the grammars' patterns.
constexpr size_t min_cut_line_bytes = 1024;

// `valid` says that the entry's parser state and scope stack can be used as the line's start. It
// says nothing about its spans.
LineCache fresh_entry(bool valid) {
    LineCache c;
    c.valid = valid;
    return c;
}

}  // namespace

// Starts as an empty text with nothing pending. cache_ runs parallel to lines_, one entry a line,
// and the default state is a true start for the first line. default_fg_ is set before reset_styles
// reads it.
Session::Session(const HighlightTheme& theme)
    : syntax_(&markdown_grammar()), default_fg_(theme.foreground) {
    lines_ = document::split_lines("");
    cache_.push_back(fresh_entry(true));
    grammar_theme_ = style::grammar_theme(theme);
    reset_styles();
}

// The three maps hold ids into styles_, so all are emptied together; one kept back would point at
// styles of the old theme. Id 0 is the plain foreground. The scope tree stays, as it does not
// depend on the theme.
void Session::reset_styles() {
    stack_styles_.clear();
    deep_styles_.clear();
    style_ids_.clear();
    style::Style base;
    base.fg = default_fg_;
    styles_.assign(1, base);
    style_ids_.emplace(base, 0);
}

uint16_t Session::style_id_for_stack(const ScopeStack& stack) { return style_id_for_stack(scopes_.find_or_add(stack)); }

namespace {

// The scopes a stack's style is resolved from, outermost first. Past this depth the middle of
// the stack is left out, so that a pathologically nested text costs a bounded amount per
// stack; no ordinary text nests that deep.
constexpr uint32_t max_resolved_depth = 64;

std::vector<grammar::ScopeId> resolved_scopes(const session::ScopeTree& tree, session::ScopeTree::Id stack) {
    std::vector<grammar::ScopeId> inner, outer;
    uint32_t depth = tree.depth(stack);
    // Up to 64 scopes are all kept. Beyond that the innermost 64 - outer_depth are taken here and
    // the outermost outer_depth come from the tree's `outer` node below, 64 in all.
    uint32_t keep_inner = depth <= max_resolved_depth ? depth : max_resolved_depth - session::ScopeTree::outer_depth;
    session::ScopeTree::Id at = stack;
    for (uint32_t i = 0; i < keep_inner; ++i, at = tree.parent(at)) inner.push_back(tree.innermost(at));
    if (keep_inner < depth)
        for (at = tree.outer(stack); at != session::ScopeTree::empty; at = tree.parent(at))
            outer.push_back(tree.innermost(at));
    // Both walks go from the inside out, so the inner part goes in front and the whole is turned
    // round: c, b, a becomes a, b, c.
    outer.insert(outer.begin(), inner.begin(), inner.end());
    std::reverse(outer.begin(), outer.end());
    return outer;
}

}  // namespace

size_t session::ScopesHash::operator()(const std::vector<grammar::ScopeId>& scopes) const {
    uint64_t h = hash_seed();
    for (auto id : scopes) h = mix(h, id);
    return size_t(h);
}

// Looks in three places before adding a style: by stack id, for deep stacks by the scopes they
// resolve from, and at last by the resolved style itself. A negative entry in stack_styles_ means
// not resolved yet.
uint16_t Session::style_id_for_stack(session::ScopeTree::Id stack) {
    if (stack < stack_styles_.size() && stack_styles_[stack] >= 0) return uint16_t(stack_styles_[stack]);
    auto scopes = resolved_scopes(scopes_, stack);
    // Every stack past the resolved depth is a node of its own, but most of them resolve from
    // the same scopes (a run of one bracket): those share one resolution.
    const bool deep = scopes_.depth(stack) > max_resolved_depth;
    std::vector<grammar::ScopeId> key;
    if (deep) {
        key = scopes;
        key.push_back(scopes_.monospace(stack) ? 1 : 0);  // the left-out middle can make code
        if (auto hit = deep_styles_.find(key); hit != deep_styles_.end()) {
            remember_stack_style(stack, hit->second);
            return hit->second;
        }
    }
    std::vector<std::string> names;
    for (auto id : scopes) names.push_back(grammar::scope_name(id));
    std::vector<std::string_view> views(names.begin(), names.end());
    auto resolved = style::resolve(grammar_theme_, views);
    style::Style s;
    s.fg = resolved.foreground;
    s.bold = resolved.bold;
    s.italic = resolved.italic;
    // Monospace comes from the scope tree, not from the theme's rules.
    s.monospace = scopes_.monospace(stack);
    uint16_t id;
    // Stacks that look the same share one id, so spans can be compared by id to tell whether a
    // line really changed.
    auto found = style_ids_.find(s);
    if (found != style_ids_.end()) {
        id = found->second;
    } else {
        id = uint16_t(styles_.size());
        styles_.push_back(s);
        style_ids_.emplace(s, id);
    }
    if (deep) deep_styles_.emplace(std::move(key), id);
    remember_stack_style(stack, id);
    return id;
}

void Session::remember_stack_style(session::ScopeTree::Id stack, uint16_t id) {
    // Grows to the tree's full size in one step, which covers `stack` because it is a node of that
    // tree; the new places get -1 for unresolved.
    if (stack_styles_.size() <= stack) stack_styles_.resize(scopes_.size(), -1);
    stack_styles_[stack] = id;
}

// Everything kept for the old text is dropped, including block memos and a line stopped part-way.
// Just the first line has a known start, and dirty_until_ at the last line keeps the run from
// stopping early. The update covers the first run; the rest comes through continue_highlight.
HighlightUpdate Session::set_text(std::string_view text) {
    lines_ = document::split_lines(text);
    block_parses_.clear();
    paused_.reset();
    cache_.clear();
    cache_.reserve(lines_.size());
    for (size_t i = 0; i < lines_.size(); ++i) cache_.push_back(fresh_entry(i == 0));
    pending_from_line_ = 0;
    dirty_until_ = uint32_t(lines_.size() - 1);
    return advance(line_budget_);
}

std::string Session::text() const {
    std::string out;
    for (const auto& l : lines_) out += l.text;
    return out;
}

HighlightUpdate Session::set_theme(const HighlightTheme& theme) {
    default_fg_ = theme.foreground;
    grammar_theme_ = style::grammar_theme(theme);
    reset_styles();
    // Ids are numbered afresh under the new theme, so old and new spans could be equal and yet
    // mean different colours. Emptied spans make the comparison report the line. Parser states and
    // a paused line stay, since they do not depend on styles.
    for (auto& c : cache_) c.spans.clear();
    pending_from_line_ = 0;
    dirty_until_ = uint32_t(lines_.size() - 1);
    return advance(line_budget_);
}

// Zero is raised to one, so that a run without a time limit moves on by at least a line.
void Session::set_line_budget(uint32_t lines) { line_budget_ = lines == 0 ? 1 : lines; }

HighlightUpdate Session::continue_highlight(uint32_t max_lines) { return advance(max_lines == 0 ? 1 : max_lines); }

// Reads the cache and highlights nothing, so lines still pending show what they held before. A
// `first` past the end gives an empty list and a count that reaches too far is cut. `start` is the
// line's UTF-16 offset in the whole text.
std::vector<LineSpans> Session::spans_for_lines(uint32_t first, uint32_t count) const {
    std::vector<LineSpans> out;
    if (first >= lines_.size()) return out;
    uint64_t last = std::min<uint64_t>(uint64_t(first) + count, lines_.size());
    uint64_t start = 0;
    for (uint32_t i = 0; i < first; ++i) start += lines_[i].utf16_len;
    for (uint64_t i = first; i < last; ++i) {
        out.push_back(LineSpans{uint32_t(i), start, cache_[i].spans});
        start += lines_[i].utf16_len;
    }
    return out;
}

// Turns the scope changes of one line into spans. `stack` comes in as the stack at the line's
// start and goes out as the one at its end, which is where the next line starts.
std::vector<Span> Session::line_spans(const std::string& text, const std::vector<grammar::ScopeOp>& ops,
                                      session::ScopeTree::Id& stack) {
    std::vector<Span> spans;
    size_t walk = 0;
    uint32_t units = 0;
    auto emit = [&](size_t b) {
        uint32_t u0 = units;
        while (walk < b && walk < text.size()) {
            size_t size = document::utf8_char_size(static_cast<unsigned char>(text[walk]));
            units += size == 4 ? 2 : 1;
            walk += size;
        }
        // Several operations at one position leave no text between them and so no span.
        if (units == u0) return;
        session::append_span(spans, u0, units, style_id_for_stack(stack));
    };
    size_t prev = 0;
    for (const auto& op : ops) {
        // The text before an operation is emitted first, while `stack` is still the one it stands
        // under. For a push at 2 and a pop at 5, bytes 0-2 take the outer style, 2-5 the pushed
        // one, and the rest the outer one again.
        emit(op.pos);
        prev = std::max<size_t>(prev, op.pos);
        stack = op.scope == grammar::ScopeOp::pop ? scopes_.pop(stack) : scopes_.push(stack, op.scope);
    }
    emit(text.size());
    (void)prev;
    return spans;
}

// One run: grammar first, then the overlay, then the report. The order matters, because the
// overlay chooses blocks by the lines the grammar run has just processed, and both share one
// deadline.
HighlightUpdate Session::advance(uint32_t budget) {
    HighlightUpdate update;
    processed_lines_ = 0;
    const auto started = std::chrono::steady_clock::now();
    const bool overlay_unfinished = std::any_of(block_parses_.begin(), block_parses_.end(),
                                                [](const BlockParse& p) { return p.unfinished; });
    if (!pending_from_line_ && !overlay_unfinished) return update;
    if (pending_from_line_ && *pending_from_line_ >= lines_.size()) {
        pending_from_line_.reset();
        dirty_until_ = 0;
        if (!overlay_unfinished) return update;
    }
    // With just an overlay left to finish, `first` is 0 and processed_lines_ is 0, so
    // apply_fence_overlay sees an empty run and picks unfinished blocks alone.
    const uint32_t first = pending_from_line_.value_or(0);
    std::vector<uint32_t> changed;
    const std::vector<FenceRegion> blocks = overlaid_blocks();
    Deadline deadline;
    if (time_budget_.count() > 0) deadline = started + time_budget_;
    if (pending_from_line_) highlight_lines(first, budget, blocks, deadline, changed);
    if (fence_highlighter_) {
        auto rewritten = apply_fence_overlay(first, processed_lines_, blocks, deadline);
        if (!rewritten.empty()) {
            changed.insert(changed.end(), rewritten.begin(), rewritten.end());
            // Both passes can name the same line. Sorting also serves the loop below, whose offset
            // cursor moves forward and does not return.
            std::sort(changed.begin(), changed.end());
            changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
        }
    }
    uint64_t start = 0;
    uint32_t at = 0;
    for (uint32_t l : changed) {
        for (; at < l; ++at) start += lines_[at].utf16_len;
        update.lines.push_back(LineSpans{l, start, cache_[l].spans});
    }
    // A block whose highlight goes on in the next run keeps the caller calling.
    update.pending_from_line = pending_from_line_ ? pending_from_line_ : unfinished_block_end(blocks);
    return update;
}

// Goes from `first` until the text ends, a line's start agrees with what is stored, or a budget
// runs out. `state` and `stack` hold the start of the current line and, once it is done, that of
// the next. Lines whose spans changed are added to `changed`.
void Session::highlight_lines(uint32_t first, uint32_t budget, const std::vector<FenceRegion>& blocks,
                              Deadline deadline, std::vector<uint32_t>& changed) {
    grammar::ParserState state = cache_[first].parse_state;
    session::ScopeTree::Id stack = cache_[first].scope_stack;
    uint32_t n = 0;
    uint32_t line = first;
    bool stopped = false;  // by the budget, before the run finished
    auto block = blocks.begin();
    while (true) {
        LineCache& entry = cache_[line];
        // Stored before tokenizing, so that a line cut off by the deadline can be taken up later
        // from this same start.
        entry.parse_state = state;
        entry.scope_stack = stack;
        entry.valid = true;
        if (!tokenize(line, state, stack, deadline)) {
            // The line is not done, so it stays pending and is left out of the count, which may
            // then be 0.
            pending_from_line_ = line;
            processed_lines_ = n;
            stopped = true;
            break;
        }
        auto spans = line_spans(lines_[line].text, line_ops_, stack);
        while (block != blocks.end() && block->end_line < line) ++block;
        const bool in_block = block != blocks.end() && block->start_line <= line;
        if (in_block && entry.overlaid) {
            // The overlay stays on screen until the block is highlighted again; showing these
            // spans now would make the code flicker. They are kept in case the fence highlighter
            // fails, when apply_fence_overlay puts them back.
            entry.held_grammar = std::move(spans);
        } else {
            entry.overlaid = false;
            entry.held_grammar.reset();
            // A line that comes out the same is not reported, though its state was renewed.
            if (spans != entry.spans) {
                entry.spans = std::move(spans);
                changed.push_back(line);
            }
        }
        // The block's overlay is now stale: the run must reach the block's end, where it is
        // computed again, even if the parser state converges first.
        if (in_block) dirty_until_ = std::max(dirty_until_, block->end_line);
        ++n;
        if (line + 1 >= lines_.size()) break;
        const LineCache& next = cache_[line + 1];
        if (dirty_until_ <= line && next.valid && next.parse_state == state && next.scope_stack == stack) break;
        if (n >= budget) {
            LineCache& resume = cache_[line + 1];
            // The start of the next line is saved in its entry, which is where the next run reads
            // it from.
            resume.parse_state = state;
            resume.scope_stack = stack;
            resume.valid = true;
            pending_from_line_ = line + 1;
            processed_lines_ = n;
            stopped = true;
            break;
        }
        ++line;
    }
    // Reached by the end of the text or by convergence. Both markers are cleared together, so a
    // later edit does not inherit an old range.
    if (!stopped) {
        pending_from_line_.reset();
        dirty_until_ = 0;
        processed_lines_ = n;
    }
}

// Fills line_ops_ and moves `state` to the line's end. Returns false when the deadline cut the
// line, with the progress kept in paused_ for the next call.
bool Session::tokenize(uint32_t line, grammar::ParserState& state, session::ScopeTree::Id stack, Deadline deadline) {
    const std::string& text = lines_[line].text;
    const bool here = paused_ && paused_->line == line;
    // The kept part is good just for the same start. If the state or stack differs, the line is
    // read from its beginning.
    if (here && paused_->start == state && paused_->start_stack == stack) {
        line_ops_ = std::move(paused_->ops);
        // Without a deadline the paused line is resumed with the latest possible time, so it runs
        // to its end.
        const auto until = deadline.value_or(std::chrono::steady_clock::time_point::max());
        if (syntax_->tokenize_line(text, line == 0, state, line_ops_, until, paused_->pause)) {
            paused_.reset();
            return true;
        }
        // The operations found so far go back to the paused line, as line_ops_ is reused for the
        // next line tokenized.
        paused_->ops = std::move(line_ops_);
        return false;
    }
    if (here) paused_.reset();  // the lines above changed what the line starts from
    line_ops_.clear();
    if (!deadline || text.size() < min_cut_line_bytes) {
        syntax_->tokenize_line(text, line == 0, state, line_ops_);
        return true;
    }
    grammar::LinePause pause;
    if (syntax_->tokenize_line(text, line == 0, state, line_ops_, *deadline, pause)) return true;
    // A line paused further down is given up: one line is kept part-way at a time.
    paused_ = PausedLine{line, state, stack, std::move(line_ops_), std::move(pause)};
    return false;
}

// Gives the end of the first unfinished block in document order. advance reports it when no line
// is pending; the next run finds the block by its flag and not by this number.
std::optional<uint32_t> Session::unfinished_block_end(const std::vector<FenceRegion>& blocks) const {
    for (const auto& block : blocks)
        for (const auto& parse : block_parses_)
            if (parse.unfinished && parse.start_line == block.start_line && parse.lang == block.lang)
                return block.end_line;
    return std::nullopt;
}

// Replaces the cache entries of the edited lines, moves every stored line number to the new
// numbering, and then runs. Numbers up to old_last are left alone and later ones shift by `delta`;
// all of this must be done before advance reads them.
HighlightUpdate Session::apply_edit(const TextEdit& edit) {
    auto r = document::replace_utf16_range(lines_, edit);
    uint32_t first = r.first, m = r.new_lines;
    int64_t delta = r.delta;
    uint32_t old_last = uint32_t(int64_t(first) + m - 1 - delta);  // E: the old last replaced line
    std::vector<LineCache> entries;
    entries.reserve(m);
    LineCache head;
    // What the first line starts from is set by the lines above it, so it outlives the edit. Its
    // spans do not, and the other new lines have no known start.
    head.parse_state = cache_[first].parse_state;
    head.scope_stack = cache_[first].scope_stack;
    head.valid = cache_[first].valid;
    entries.push_back(std::move(head));
    for (uint32_t i = 1; i < m; ++i) entries.push_back(fresh_entry(false));
    size_t stop = std::min<size_t>(old_last, cache_.size() - 1) + 1;
    cache_.erase(cache_.begin() + first, cache_.begin() + std::ptrdiff_t(stop));
    cache_.insert(cache_.begin() + first, std::make_move_iterator(entries.begin()),
                  std::make_move_iterator(entries.end()));
    auto shift = [&](uint32_t v) { return uint32_t(std::max<int64_t>(0, int64_t(v) + delta)); };
    // A line stopped part-way goes on later only if the edit left it alone.
    if (paused_ && paused_->line >= first && paused_->line <= old_last) paused_.reset();
    else if (paused_ && paused_->line > old_last) paused_->line = shift(paused_->line);
    // The entry of a pending line holds the state to resume from, not a highlighted line's: a
    // run that starts earlier must not converge on it before highlighting that line.
    std::optional<uint32_t> resume_line;
    if (pending_from_line_) {
        // The pending line is still in the old numbering here. One below the edit is shifted, and
        // the earlier of it and the edit becomes the new start.
        uint32_t u = *pending_from_line_;
        if (u > old_last) u = shift(u);
        if (u > first) resume_line = u;
        pending_from_line_ = std::min(first, u);
    } else {
        pending_from_line_ = first;
    }
    if (dirty_until_ > old_last) dirty_until_ = shift(dirty_until_);
    // The run must pass all the new lines, even if the parser state agrees before that.
    dirty_until_ = std::max(dirty_until_, first + m - 1);
    if (resume_line) dirty_until_ = std::max(dirty_until_, std::min<uint32_t>(*resume_line, uint32_t(lines_.size() - 1)));
    // An edit inside a block the fence highlighter re-styles must reach the block's end, where
    // the overlay of the whole block is recomputed.
    if (fence_highlighter_) {
        // Must come before the overlay work below, which matches blocks found in the new text
        // against these stored lines.
        for (auto& parse : block_parses_) {
            if (parse.start_line > old_last) parse.start_line = shift(parse.start_line);
            if (parse.end_line > old_last) parse.end_line = shift(parse.end_line);
        }
        const auto blocks = overlaid_blocks();
        for (const auto& block : blocks) {
            // True when the block and the new lines overlap, including a block that merely starts
            // or ends among them.
            if (block.start_line <= first + m - 1 && block.end_line >= first)
                dirty_until_ = std::max(dirty_until_, block.end_line);
        }
        schedule_overlay_changes(blocks);
    }
    auto update = advance(line_budget_);
    update.line_delta = int32_t(delta);
    return update;
}

// The blocks that can take an overlay: those with at least one interior line and a language the
// highlighter supports. They keep the ascending order of detect_fences, on which the
// forward-moving block cursors rely.
std::vector<FenceRegion> Session::overlaid_blocks() const {
    std::vector<FenceRegion> out;
    if (!fence_highlighter_) return out;
    for (auto& block : session::detect_fences(lines_))
        if (block.start_line <= block.end_line && fence_highlighter_->supports(block.lang)) out.push_back(std::move(block));
    return out;
}

// Widens the run to lines whose overlay flag disagrees with the blocks as they are now. A fence
// typed at the top can change what is code far below, where no line was edited. pending_from_line_
// must already be set, and cache_ must match the new lines.
void Session::schedule_overlay_changes(const std::vector<FenceRegion>& blocks) {
    uint32_t from = *pending_from_line_;
    auto block = blocks.begin();
    for (uint32_t line = 0; line < cache_.size(); ++line) {
        while (block != blocks.end() && block->end_line < line) ++block;
        const bool inside = block != blocks.end() && block->start_line <= line;
        if (cache_[line].overlaid == inside) continue;
        // An overlay left where no block is, or a block line without one.
        from = std::min(from, line);
        // A line inside a block pulls the run to the block's end, since the overlay is made for
        // the whole block. A line outside needs just its own grammar spans back.
        dirty_until_ = std::max(dirty_until_, inside ? block->end_line : line);
    }
    pending_from_line_ = from;
}

}  // namespace hueloom
