/*
 * Highlights code with tree-sitter queries and returns a flat list of start, source and end
 * events. A HighlightConfiguration compiles the highlight and injection queries once and reads
 * their predicates. For each call, Highlighter parses the code, collects every captured node as an
 * interval, and recurses into embedded languages one depth further. When all layers are done,
 * events() sorts the intervals and nests them. The parser and the interval list are shared by all
 * layers and calls of one Highlighter, so its calls must not overlap.
 */
#include <oniguruma.h>
#include <tree_sitter/api.h>

#include <algorithm>
#include <mutex>

#include "hueloom/treesitter.hpp"

namespace hueloom::treesitter {

namespace {

// Gives at least one part, as an empty name yields one empty part. The views point into `name`.
std::vector<std::string_view> dot_parts(std::string_view name) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        size_t dot = name.find('.', start);
        parts.push_back(name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) return parts;
        start = dot + 1;
    }
}

// Finds the recognised name with the most parts that all occur in the capture, in whatever order.
// For "function.builtin.static", "function.builtin" beats "function". Equal lengths go to the
// earlier name, and no fit gives nullopt. The result is an index into `recognised`, so the order
// of that list defines the highlight numbers.
std::optional<uint32_t> best_recognised(std::string_view capture, const std::vector<std::string>& recognised) {
    auto parts = dot_parts(capture);
    std::optional<uint32_t> best;
    size_t best_len = 0;
    for (size_t i = 0; i < recognised.size(); ++i) {
        auto wanted = dot_parts(recognised[i]);
        bool all = std::all_of(wanted.begin(), wanted.end(), [&](std::string_view w) {
            return std::find(parts.begin(), parts.end(), w) != parts.end();
        });
        if (all && wanted.size() > best_len) {
            best = uint32_t(i);
            best_len = wanted.size();
        }
    }
    return best;
}

struct RegexDeleter {
    void operator()(OnigRegexType* r) const { onig_free(r); }
};
using RegexPtr = std::unique_ptr<OnigRegexType, RegexDeleter>;

RegexPtr compile_regex(std::string_view pattern) {
    // Oniguruma's setup has to come before the first onig_new(), and configurations may be built
    // on several threads, so call_once makes the others wait for it.
    static std::once_flag once;
    std::call_once(once, [] {
        OnigEncoding encodings[] = {ONIG_ENCODING_UTF8};
        onig_initialize(encodings, 1);
    });
    OnigRegex regex = nullptr;
    OnigErrorInfo info;
    auto* p = reinterpret_cast<const OnigUChar*>(pattern.data());
    if (onig_new(&regex, p, p + pattern.size(), ONIG_OPTION_NONE, ONIG_ENCODING_UTF8, ONIG_SYNTAX_DEFAULT, &info) !=
        ONIG_NORMAL)
        throw QueryError("invalid regular expression in #match?: " + std::string(pattern));
    return RegexPtr(regex);
}

// Searches anywhere in the text, so a pattern must carry its own anchors to cover it whole. A
// mismatch and a search error are both negative and both count as not found.
bool regex_finds(OnigRegexType* regex, std::string_view text) {
    auto* s = reinterpret_cast<const OnigUChar*>(text.data());
    return onig_search(regex, s, s + text.size(), s, s + text.size(), nullptr, ONIG_OPTION_NONE) >= 0;
}

const char* query_error_name(TSQueryError e) {
    switch (e) {
        case TSQueryErrorSyntax: return "syntax";
        case TSQueryErrorNodeType: return "node type";
        case TSQueryErrorField: return "field";
        case TSQueryErrorCapture: return "capture";
        case TSQueryErrorStructure: return "structure";
        case TSQueryErrorLanguage: return "language";
        default: return "unknown";
    }
}

}  // namespace

// A text predicate of a pattern. Plain forms hold when every node of the capture satisfies them,
// the any- forms when one does; a capture that took no node constrains nothing.
struct Predicate {
    enum class Op { Eq, Match, AnyOf };
    Op op;
    bool negate = false;
    bool any = false;
    uint32_t capture = 0;
    // Set only when the second argument of eq? is a capture; otherwise `literal` holds the text to
    // compare with.
    std::optional<uint32_t> other_capture;  // #eq? @a @b
    std::string literal;
    std::vector<std::string> set;
    RegexPtr regex;
};

struct Property {
    std::string key;
    std::optional<std::string> value;
};

struct Pattern {
    std::vector<Predicate> predicates;
    std::vector<Property> properties;  // #set!

    // Returns the first property with this key, or null. The pointer goes into `properties` and is
    // valid only while that vector is unchanged.
    const Property* property(std::string_view key) const {
        for (const auto& p : properties)
            if (p.key == key) return &p;
        return nullptr;
    }
};

struct QueryDeleter {
    void operator()(TSQuery* q) const { ts_query_delete(q); }
};

struct HighlightConfiguration::Query {
    // Owned through a member, so a predicate refused while the constructor reads them frees it.
    std::unique_ptr<TSQuery, QueryDeleter> owned;
    // A plain alias of `owned` for the C calls; it must not be deleted.
    TSQuery* query = nullptr;
    std::vector<Pattern> patterns;
    std::optional<uint32_t> content_capture;   // injection.content
    std::optional<uint32_t> language_capture;  // injection.language

    Query(const TSLanguage* language, std::string_view source, std::string_view what) {
        uint32_t offset = 0;
        TSQueryError error = TSQueryErrorNone;
        owned.reset(ts_query_new(language, source.data(), uint32_t(source.size()), &offset, &error));
        query = owned.get();
        if (!query)
            throw QueryError(std::string(what) + " query: " + query_error_name(error) + " error at byte " +
                             std::to_string(offset));
        // Capture ids are numbered per query, so the two special names are looked up once here and
        // later compared as numbers. They stay unset if the query doesn't use them.
        for (uint32_t i = 0; i < ts_query_capture_count(query); ++i) {
            auto name = capture_name(i);
            if (name == "injection.content") content_capture = i;
            if (name == "injection.language") language_capture = i;
        }
        // `patterns` is filled in index order, because a match's pattern_index is used directly as
        // its subscript.
        for (uint32_t i = 0; i < ts_query_pattern_count(query); ++i) patterns.push_back(read_pattern(i));
    }

    std::string_view capture_name(uint32_t id) const {
        uint32_t len = 0;
        const char* s = ts_query_capture_name_for_id(query, id, &len);
        return {s, len};
    }

    std::string_view string_value(uint32_t id) const {
        uint32_t len = 0;
        const char* s = ts_query_string_value_for_id(query, id, &len);
        return {s, len};
    }

    Pattern read_pattern(uint32_t index) const {
        Pattern pattern;
        uint32_t count = 0;
        const TSQueryPredicateStep* steps = ts_query_predicates_for_pattern(query, index, &count);
        std::vector<TSQueryPredicateStep> args;
        // The steps of all predicates arrive in one flat array, each predicate closed by a Done
        // step. (#eq? @a "x") comes as the string "eq?", the capture a, the string "x" and Done,
        // and the first three go to read_predicate() together.
        for (uint32_t i = 0; i < count; ++i) {
            if (steps[i].type != TSQueryPredicateStepTypeDone) {
                args.push_back(steps[i]);
                continue;
            }
            read_predicate(args, pattern);
            args.clear();
        }
        return pattern;
    }

    void read_predicate(const std::vector<TSQueryPredicateStep>& steps, Pattern& pattern) const {
        if (steps.empty() || steps[0].type != TSQueryPredicateStepTypeString)
            throw QueryError("a predicate must start with its name");
        std::string name(string_value(steps[0].value_id));
        auto is_string = [&](size_t i) { return steps[i].type == TSQueryPredicateStepTypeString; };
        // This always throws, so the checks below need no return after it, and an unknown name
        // never gets as far as the switch with `op` unset.
        auto fail = [&](std::string_view why) { throw QueryError("#" + name + " " + std::string(why)); };

        // A property states a fact about the pattern and is no condition, so it is stored apart
        // and predicates_hold() never sees it.
        if (name == "set!") {
            if (steps.size() < 2 || steps.size() > 3 || !is_string(1) || (steps.size() == 3 && !is_string(2)))
                fail("takes a key and an optional value");
            Property p{std::string(string_value(steps[1].value_id)), std::nullopt};
            if (steps.size() == 3) p.value = std::string(string_value(steps[2].value_id));
            pattern.properties.push_back(std::move(p));
            return;
        }

        Predicate pred;
        // Tested before the prefixes are stripped, since removing "any-" from "any-of?" would
        // leave "of?".
        if (name == "any-of?" || name == "not-any-of?") {
            pred.op = Predicate::Op::AnyOf;
            pred.negate = name == "not-any-of?";
        } else {
            // The prefixes are taken off in a fixed order: "any-not-eq?" sets `any`, then
            // `negate`, and leaves "eq?". The reverse order, "not-any-eq?", leaves "any-eq?" and
            // is refused.
            std::string_view base = name;
            if (base.starts_with("any-")) {
                pred.any = true;
                base.remove_prefix(4);
            }
            if (base.starts_with("not-")) {
                pred.negate = true;
                base.remove_prefix(4);
            }
            if (base == "eq?") pred.op = Predicate::Op::Eq;
            else if (base == "match?") pred.op = Predicate::Op::Match;
            else fail("is not a predicate we evaluate");
        }

        // The size is checked first, so steps[1] exists when it is read. Done steps never reach
        // this list, so a step that is no string is a capture.
        if (steps.size() < 2 || is_string(1)) fail("needs a capture as its first argument");
        pred.capture = steps[1].value_id;
        switch (pred.op) {
            case Predicate::Op::Eq:
                if (steps.size() != 3) fail("takes two arguments");
                if (is_string(2)) pred.literal = string_value(steps[2].value_id);
                else pred.other_capture = steps[2].value_id;
                break;
            case Predicate::Op::Match:
                if (steps.size() != 3 || !is_string(2)) fail("takes a capture and a regular expression");
                // Compiling here means that a bad expression fails while the configuration is
                // built, and that matching reuses the compiled form for each node.
                pred.regex = compile_regex(string_value(steps[2].value_id));
                break;
            case Predicate::Op::AnyOf:
                if (steps.size() < 3) fail("needs at least one string");
                for (size_t i = 2; i < steps.size(); ++i) {
                    if (!is_string(i)) fail("takes strings after its capture");
                    pred.set.emplace_back(string_value(steps[i].value_id));
                }
                break;
        }
        pattern.predicates.push_back(std::move(pred));
    }
};

namespace {

std::string_view node_text(TSNode node, std::string_view code) {
    // Both ends are clamped to the code, so substr() cannot throw, and an inverted range gives an
    // empty text.
    uint32_t s = std::min<uint32_t>(ts_node_start_byte(node), uint32_t(code.size()));
    uint32_t e = std::min<uint32_t>(ts_node_end_byte(node), uint32_t(code.size()));
    return code.substr(s, e > s ? e - s : 0);
}

bool node_satisfies(const Predicate& p, std::string_view text, const TSQueryMatch& match, std::string_view code) {
    bool ok = false;
    switch (p.op) {
        case Predicate::Op::Eq:
            if (p.other_capture) {
                // The text is compared with the first node of the other capture only. If that
                // capture took no node, `ok` stays false, so eq? fails and not-eq? holds.
                ok = false;
                for (uint16_t i = 0; i < match.capture_count; ++i)
                    if (match.captures[i].index == *p.other_capture) {
                        ok = node_text(match.captures[i].node, code) == text;
                        break;
                    }
            } else {
                ok = text == p.literal;
            }
            break;
        case Predicate::Op::Match: ok = regex_finds(p.regex.get(), text); break;
        case Predicate::Op::AnyOf: ok = std::find(p.set.begin(), p.set.end(), text) != p.set.end(); break;
    }
    // Negation flips the result for one node, before any- or the plain form combines the nodes.
    return ok != p.negate;
}

bool predicates_hold(const Pattern& pattern, const TSQueryMatch& match, std::string_view code) {
    for (const auto& p : pattern.predicates) {
        bool seen = false, any_ok = false, all_ok = true;
        for (uint16_t i = 0; i < match.capture_count; ++i) {
            if (match.captures[i].index != p.capture) continue;
            seen = true;
            bool ok = node_satisfies(p, node_text(match.captures[i].node, code), match, code);
            any_ok = any_ok || ok;
            all_ok = all_ok && ok;
        }
        // With two nodes of which one satisfies the predicate, the any- form holds and the plain
        // form fails. One failing predicate rejects the match; a pattern without predicates
        // accepts every match.
        if (seen && !(p.any ? any_ok : all_ok)) return false;
    }
    return true;
}

struct CursorDeleter {
    void operator()(TSQueryCursor* c) const { ts_query_cursor_delete(c); }
};
// Where the text from `byte` on starts, as the parser counts rows and columns.
TSPoint point_at(std::string_view text, uint32_t byte) {
    TSPoint p{0, 0};
    size_t line_start = 0;
    for (size_t at = text.find('\n'); at != std::string_view::npos && at < byte; at = text.find('\n', at + 1)) {
        ++p.row;
        line_start = at + 1;
    }
    // Columns count bytes, not characters. For "ab\ncd" and byte 4 the newline at 2 gives row 1
    // and line start 3, hence column 1. A newline at `byte` itself is not counted, as it still
    // belongs to its line.
    p.column = uint32_t(byte - line_start);
    return p;
}

// The one replaced range that turns `before` into `after`: their common prefix and suffix stay.
TSInputEdit edit_between(std::string_view before, std::string_view after) {
    size_t prefix = 0, limit = std::min(before.size(), after.size());
    while (prefix < limit && before[prefix] == after[prefix]) ++prefix;
    // The suffix may use only what the prefix left over, or the two could overlap and the old end
    // would fall before the start. From "aa" to "aaa" the prefix is 2 and the suffix 0, so the
    // edit inserts one byte at 2.
    size_t suffix = 0;
    while (suffix < limit - prefix && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) ++suffix;
    TSInputEdit edit{};
    edit.start_byte = uint32_t(prefix);
    edit.old_end_byte = uint32_t(before.size() - suffix);
    edit.new_end_byte = uint32_t(after.size() - suffix);
    // Everything before the start is the same in both texts, so either would give this point. The
    // two ends differ and are each measured in their own text.
    edit.start_point = point_at(before, edit.start_byte);
    edit.old_end_point = point_at(before, edit.old_end_byte);
    edit.new_end_point = point_at(after, edit.new_end_byte);
    return edit;
}

}  // namespace

HighlightConfiguration::HighlightConfiguration(const TSLanguage* language, std::string language_name,
                                               std::string_view highlights, std::string_view injections,
                                               const std::vector<std::string>& recognised_names)
    : language_(language), language_name_(std::move(language_name)) {
    // Either query may throw QueryError, and the configuration then does not come into being.
    highlights_ = std::make_unique<Query>(language, highlights, "highlights");
    injections_ = std::make_unique<Query>(language, injections, "injections");
    // Holds one entry per capture id, including an empty one for names that fit nothing, so that
    // the id can serve as the index.
    for (uint32_t i = 0; i < ts_query_capture_count(highlights_->query); ++i)
        capture_highlights_.push_back(best_recognised(highlights_->capture_name(i), recognised_names));
}

// Defined here because deleting the queries needs the complete Query type.
HighlightConfiguration::~HighlightConfiguration() = default;

struct Highlighter::Impl {
    // One highlighted node: a layer's capture, before nesting is resolved.
    struct Interval {
        // Byte offsets into the whole code, also for embedded layers. `depth` and `pattern` serve
        // only to order intervals that cover the same range.
        uint32_t start, end, depth, pattern;
        std::optional<uint32_t> highlight;
    };

    TSParser* parser = ts_parser_new();
    std::vector<Interval> intervals;

    ~Impl() { ts_parser_delete(parser); }

    // `old` (already edited to the new code) lets the parse reuse its unchanged subtrees; the
    // new tree is handed to `keep` when one is given. A tree already `parsed` is used as it is.
    bool layer(const HighlightConfiguration& config, std::string_view code, const std::vector<TSRange>& ranges,
               uint32_t depth, const InjectionLookup& lookup, const TSTree* old = nullptr, TreePtr* keep = nullptr,
               TreePtr parsed = nullptr) {
        TreePtr tree = std::move(parsed);
        if (!tree) {
            if (!ts_parser_set_language(parser, config.language())) return false;
            // An empty list means the whole text to tree-sitter. The call is needed for every
            // parse, because the parser is reused and would otherwise keep the ranges of the
            // previous layer. Ranges that overlap or are out of order are refused.
            if (!ts_parser_set_included_ranges(parser, ranges.data(), uint32_t(ranges.size()))) return false;
            tree = parse_reusing(parser, old, code);
        }
        if (!tree) return false;
        TSNode root = ts_tree_root_node(tree.get());
        std::unique_ptr<TSQueryCursor, CursorDeleter> cursor(ts_query_cursor_new());

        const auto& hq = *config.highlights_;
        ts_query_cursor_exec(cursor.get(), hq.query, root);
        TSQueryMatch match;
        while (ts_query_cursor_next_match(cursor.get(), &match)) {
            if (!predicates_hold(hq.patterns[match.pattern_index], match, code)) continue;
            for (uint16_t i = 0; i < match.capture_count; ++i) {
                TSNode node = match.captures[i].node;
                uint32_t s = ts_node_start_byte(node), e = ts_node_end_byte(node);
                // Empty nodes cover no text and are left out. Captures without a recognised
                // highlight are kept, because events() lets them hide later patterns on the same
                // range.
                if (s < e)
                    intervals.push_back(
                        {s, e, depth, match.pattern_index, config.highlight_for_capture(match.captures[i].index)});
            }
        }

        if (!lookup) return true;
        const auto& iq = *config.injections_;
        struct Injection {
            const HighlightConfiguration* config;
            std::vector<TSRange> ranges;
        };
        std::vector<Injection> injections;
        ts_query_cursor_exec(cursor.get(), iq.query, root);
        while (ts_query_cursor_next_match(cursor.get(), &match)) {
            const Pattern& pattern = iq.patterns[match.pattern_index];
            if (!predicates_hold(pattern, match, code)) continue;
            std::optional<std::string_view> language;
            // A language named by #set! is only the starting value; a captured language node
            // replaces it, and a match with neither is skipped.
            if (auto* p = pattern.property("injection.language"); p && p->value) language = *p->value;
            for (uint16_t i = 0; i < match.capture_count; ++i)
                if (iq.language_capture && match.captures[i].index == *iq.language_capture)
                    language = node_text(match.captures[i].node, code);
            if (!language) continue;
            const HighlightConfiguration* injected = lookup(*language);
            if (!injected) continue;
            // Only the presence of the property counts, whatever its value.
            bool children = pattern.property("injection.include-children") != nullptr;
            for (uint16_t i = 0; i < match.capture_count; ++i) {
                if (!iq.content_capture || match.captures[i].index != *iq.content_capture) continue;
                auto ranges = content_ranges(match.captures[i].node, children);
                // A node with nothing left after its children are cut out must be skipped: an
                // empty list would make the parser read the whole code as the embedded language.
                // Each content node becomes an injection of its own and is parsed separately.
                if (!ranges.empty()) injections.push_back({injected, std::move(ranges)});
            }
        }
        // The greater depth places embedded intervals inside the outer ones on equal ranges. One
        // failing layer makes the whole call fail.
        for (const auto& inj : injections)
            if (!layer(*inj.config, code, inj.ranges, depth + 1, lookup)) return false;
        // Handed over only after the embedded layers have succeeded, so a failure among them
        // leaves the caller's tree alone.
        if (keep) *keep = std::move(tree);
        return true;
    }

    // The node's range, without its children unless they are included.
    static std::vector<TSRange> content_ranges(TSNode node, bool include_children) {
        std::vector<TSRange> ranges;
        TSRange current{ts_node_start_point(node), ts_node_end_point(node), ts_node_start_byte(node),
                        ts_node_end_byte(node)};
        if (!include_children) {
            // Walks the children in order and keeps the gaps between them. A node over [0, 20)
            // with one child over [5, 8) gives [0, 5) and [8, 20); a child that begins where the
            // last one ended adds no range.
            for (uint32_t i = 0; i < ts_node_child_count(node); ++i) {
                TSNode child = ts_node_child(node, i);
                if (ts_node_start_byte(child) > current.start_byte) {
                    ranges.push_back({current.start_point, ts_node_start_point(child), current.start_byte,
                                      ts_node_start_byte(child)});
                }
                current.start_byte = ts_node_end_byte(child);
                current.start_point = ts_node_end_point(child);
            }
        }
        if (current.end_byte > current.start_byte) ranges.push_back(current);
        return ranges;
    }

    // Nests the intervals (outer before inner; on one range the earliest pattern of the layer
    // wins, deeper layers inside shallower ones) and emits events covering the whole code.
    std::vector<HighlightEvent> events(uint32_t length) {
        // Starting with the longer of two intervals that begin together means an enclosing node is
        // opened before what it contains.
        std::stable_sort(intervals.begin(), intervals.end(), [](const Interval& a, const Interval& b) {
            if (a.start != b.start) return a.start < b.start;
            if (a.end != b.end) return a.end > b.end;
            if (a.depth != b.depth) return a.depth < b.depth;
            return a.pattern < b.pattern;
        });
        std::vector<HighlightEvent> out;
        // Used as a stack. Ends are clipped to the enclosing one, so they never grow towards the
        // top, and looking at back() is enough to find what closes next.
        std::vector<uint32_t> open;  // end of every open highlight
        uint32_t pos = 0;
        auto source_to = [&](uint32_t to) {
            if (to > pos) out.push_back({HighlightEvent::Kind::Source, pos, to, 0});
            pos = std::max(pos, to);
        };
        auto close_until = [&](uint32_t at) {
            while (!open.empty() && open.back() <= at) {
                source_to(open.back());
                out.push_back({HighlightEvent::Kind::End, 0, 0, 0});
                open.pop_back();
            }
        };
        // With length 10 and intervals [0, 6) and [2, 4), the events are Start, Source 0-2, Start,
        // Source 2-4, End, Source 4-6, End, Source 6-10.
        const Interval* prev = nullptr;
        for (const auto& iv : intervals) {
            // Sorting puts equal ranges of one depth next to each other, so comparing with the
            // previous interval suffices. `prev` moves on even for a skipped or unrecognised
            // interval, so the earliest pattern decides even when it has no highlight.
            bool same_range = prev && prev->start == iv.start && prev->end == iv.end && prev->depth == iv.depth;
            prev = &iv;
            if (same_range) continue;
            if (!iv.highlight) continue;
            close_until(iv.start);
            // A partly overlapping interval is cut at the end of the enclosing one, as events must
            // nest: inside an open [0, 10), [5, 15) becomes [5, 10).
            uint32_t end = open.empty() ? iv.end : std::min(iv.end, open.back());
            if (end <= iv.start) continue;
            source_to(iv.start);
            out.push_back({HighlightEvent::Kind::Start, 0, 0, *iv.highlight});
            open.push_back(end);
        }
        // Code sizes stay below UINT32_MAX, so this closes every open highlight before the plain
        // rest of the text is emitted.
        close_until(UINT32_MAX);
        source_to(length);
        return out;
    }
};

void TreeDeleter::operator()(TSTree* tree) const { ts_tree_delete(tree); }

TreePtr parse_reusing(TSParser* parser, const TSTree* old, std::string_view code) {
    const auto broken = [](const TSTree* tree) { return ts_node_has_error(ts_tree_root_node(tree)); };
    // A tree with errors is not built upon, and a new one that comes out broken after reuse is
    // parsed again from nothing. A broken result is thus always the one a fresh parse gives,
    // whatever was edited before. The price is a second full parse in that case.
    if (old && broken(old)) old = nullptr;
    TreePtr tree(ts_parser_parse_string(parser, old, code.data(), uint32_t(code.size())));
    if (tree && old && broken(tree.get()))
        tree.reset(ts_parser_parse_string(parser, nullptr, code.data(), uint32_t(code.size())));
    return tree;
}

TreePtr edited_copy(const TSTree* tree, std::string_view old_code, std::string_view code) {
    // `tree` must be the tree of `old_code`, or the edit would shift its nodes to wrong places.
    // The caller's tree is not changed.
    TreePtr edited(ts_tree_copy(tree));
    const TSInputEdit edit = edit_between(old_code, code);
    ts_tree_edit(edited.get(), &edit);
    return edited;
}

Highlighter::Highlighter() : impl_(std::make_unique<Impl>()) {}
Highlighter::~Highlighter() = default;

std::optional<Highlighter::Result> Highlighter::highlight(const HighlightConfiguration& config, std::string_view code,
                                                          const InjectionLookup& lookup) {
    impl_->intervals.clear();
    // Offsets are 32-bit throughout, and the largest value is kept free for events(), which uses
    // it as a position past every end.
    if (code.size() >= UINT32_MAX) return std::nullopt;
    if (!impl_->layer(config, code, {}, 0, lookup)) return std::nullopt;
    return Result{impl_->events(uint32_t(code.size()))};
}

std::optional<Highlighter::Result> Highlighter::highlight_again(const HighlightConfiguration& config,
                                                                std::string_view old_code, std::string_view code,
                                                                TreePtr& tree, const InjectionLookup& lookup) {
    // The first call has no tree to reuse, so it parses in full and lets layer() store the tree
    // for the next one.
    if (!tree) {
        impl_->intervals.clear();
        if (code.size() >= UINT32_MAX || !impl_->layer(config, code, {}, 0, lookup, nullptr, &tree)) return std::nullopt;
        return Result{impl_->events(uint32_t(code.size()))};
    }
    impl_->intervals.clear();
    if (code.size() >= UINT32_MAX || old_code.size() >= UINT32_MAX) return std::nullopt;
    // The edit goes into a copy, so a parse that fails leaves the tree as it was.
    TreePtr edited = edited_copy(tree.get(), old_code, code);
    TreePtr fresh;
    if (!impl_->layer(config, code, {}, 0, lookup, edited.get(), &fresh)) return std::nullopt;
    // The old tree is replaced only now. For the next call, the caller has to pass this `code` as
    // `old_code`.
    tree = std::move(fresh);
    return Result{impl_->events(uint32_t(code.size()))};
}

std::optional<Highlighter::Result> Highlighter::highlight_parsed(const HighlightConfiguration& config,
                                                                 std::string_view code, TreePtr parsed,
                                                                 TreePtr& keep, const InjectionLookup& lookup) {
    impl_->intervals.clear();
    // `parsed` must come from this very `code` and the configuration's language, since layer()
    // then skips its own parse and reads the tree's offsets as positions in `code`. A null tree,
    // such as one from a failed background parse, gives nullopt.
    if (!parsed || code.size() >= UINT32_MAX) return std::nullopt;
    if (!impl_->layer(config, code, {}, 0, lookup, nullptr, &keep, std::move(parsed))) return std::nullopt;
    return Result{impl_->events(uint32_t(code.size()))};
}

}  // namespace hueloom::treesitter
