// Syntax-tree highlighting on tree-sitter: highlight configurations, our own highlight-event
// iterator over a highlights and an injections query, and the Rust fence highlighter.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "hueloom/interior.hpp"

struct TSLanguage;
struct TSParser;
struct TSQuery;
struct TSTree;

namespace hueloom::treesitter {

struct TreeDeleter {
    void operator()(TSTree* tree) const;
};
using TreePtr = std::unique_ptr<TSTree, TreeDeleter>;

// Parses `code`, reusing `old` (already edited to it) unless either tree holds a syntax error:
// tree-sitter recovers from errors otherwise when it reuses a tree than when it starts afresh,
// and a block must look the same however it was edited into being.
TreePtr parse_reusing(TSParser* parser, const TSTree* old, std::string_view code);

// A copy of `tree`, the syntax tree of `old_code`, told of the one edit that makes it `code`.
TreePtr edited_copy(const TSTree* tree, std::string_view old_code, std::string_view code);

// The tree-sitter Rust grammar compiled into the library.
const TSLanguage* rust_language();

// A query that does not compile, or uses a predicate we do not evaluate.
struct QueryError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct HighlightEvent {
    enum class Kind : uint8_t { Source, Start, End };
    Kind kind;
    uint32_t start = 0;      // Source: byte range [start, end) of the code
    uint32_t end = 0;
    uint32_t highlight = 0;  // Start: index into the recognised names
    bool operator==(const HighlightEvent&) const = default;
};

class HighlightConfiguration {
public:
    // Each capture name of `highlights` takes the recognised name with the most dot-separated
    // parts that all appear among its own parts (ties go to the earlier name); captures with no
    // such name highlight nothing but still claim their node. Throws QueryError.
    HighlightConfiguration(const TSLanguage* language, std::string language_name, std::string_view highlights,
                           std::string_view injections, const std::vector<std::string>& recognised_names);
    ~HighlightConfiguration();
    HighlightConfiguration(const HighlightConfiguration&) = delete;
    HighlightConfiguration& operator=(const HighlightConfiguration&) = delete;

    const TSLanguage* language() const { return language_; }
    const std::string& language_name() const { return language_name_; }
    // The recognised-name index a capture of the highlights query gives, if any.
    std::optional<uint32_t> highlight_for_capture(uint32_t capture) const { return capture_highlights_[capture]; }

    struct Query;  // a compiled query with its predicates

private:
    friend class Highlighter;
    const TSLanguage* language_;
    std::string language_name_;
    std::unique_ptr<Query> highlights_;
    std::unique_ptr<Query> injections_;
    std::vector<std::optional<uint32_t>> capture_highlights_;
};

// Finds the configuration of an injected language by its name; nullptr leaves it unhighlighted.
using InjectionLookup = std::function<const HighlightConfiguration*(std::string_view language)>;

// Highlights one code text: parses it, runs the queries and yields properly nested events in
// source order. Not shared between threads; make one per call or per thread.
class Highlighter {
public:
    struct Result {
        std::vector<HighlightEvent> events;
    };

    Highlighter();
    ~Highlighter();
    Highlighter(const Highlighter&) = delete;
    Highlighter& operator=(const Highlighter&) = delete;

    // nullopt when highlighting cannot start (the grammar does not load or the parse fails).
    std::optional<Result> highlight(const HighlightConfiguration& config, std::string_view code,
                                    const InjectionLookup& lookup = {});
    // The same, re-parsing incrementally: `tree` is the syntax tree of `old_code` and is
    // replaced by the tree of `code` (left as it was when highlighting cannot start).
    std::optional<Result> highlight_again(const HighlightConfiguration& config, std::string_view old_code,
                                          std::string_view code, TreePtr& tree,
                                          const InjectionLookup& lookup = {});
    // Runs the queries over `parsed`, the tree of `code`, which then goes to `keep`.
    std::optional<Result> highlight_parsed(const HighlightConfiguration& config, std::string_view code,
                                           TreePtr parsed, TreePtr& keep, const InjectionLookup& lookup = {});

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The names the Rust fence highlighter recognises, in highlight-index order, and their classes.
const std::vector<std::string>& recognised_names();
interior::Capture capture_for_highlight(uint32_t highlight);

// Highlights Rust fences ("rs", "rust") with the Rust grammar and its published queries. A block
// whose syntax tree holds errors is left to the grammar spans.
class TreeSitterFenceHighlighter final : public interior::FenceHighlighter {
public:
    // Blocks up to `inline_parse_bytes` are parsed on the caller's thread even within a time
    // limit: their parse takes milliseconds at most, less than starting a thread saves.
    explicit TreeSitterFenceHighlighter(size_t inline_parse_bytes = 4096) : inline_parse_bytes_(inline_parse_bytes) {}
    bool supports(std::string_view lang) const override;
    std::optional<std::vector<interior::InteriorSpan>> highlight(std::string_view lang,
                                                                 std::string_view code) const override;
    // Keeps the block's syntax tree, so typing in a long block re-parses only around the edit.
    std::optional<std::vector<interior::InteriorSpan>> highlight_block(
        std::string_view lang, std::string_view code, std::unique_ptr<interior::BlockMemo>& memo) const override;
    // The same, waiting for the parse only until `limit` has passed; the parse goes on meanwhile,
    // and a later call picks it up.
    interior::BlockAttempt highlight_block_within(std::string_view lang, std::string_view code,
                                                  std::unique_ptr<interior::BlockMemo>& memo,
                                                  std::chrono::microseconds limit) const override;

private:
    size_t inline_parse_bytes_;
};

// The process-wide Rust configuration, made on first use.
const HighlightConfiguration& rust_configuration();

}  // namespace hueloom::treesitter
