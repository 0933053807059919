#include <cstdio>
#include <cstdlib>

#include "hueloom/treesitter.hpp"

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

interior::Capture capture_for_highlight(uint32_t highlight) {
    if (highlight >= std::size(recognised)) fatal("highlight index outside the recognised names");
    return recognised[highlight].capture;
}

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

std::optional<std::vector<interior::InteriorSpan>> TreeSitterFenceHighlighter::highlight(std::string_view lang,
                                                                                       std::string_view code) const {
    if (!supports(lang)) return std::nullopt;
    const auto& config = rust_configuration();
    Highlighter highlighter;
    // Injected token trees would be Rust again: no second pass over them.
    auto result = highlighter.highlight(config, code, [](std::string_view) { return nullptr; });
    // A block with syntax errors is still overlaid: the parse recovers around them, and falling
    // back would flip the block's styling at every keystroke that briefly breaks the code.
    if (!result) return std::nullopt;
    std::vector<interior::InteriorSpan> spans;
    std::vector<Capture> stack;
    for (const auto& ev : result->events) {
        switch (ev.kind) {
            case HighlightEvent::Kind::Start: stack.push_back(capture_for_highlight(ev.highlight)); break;
            case HighlightEvent::Kind::Source:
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

}  // namespace hueloom::treesitter
