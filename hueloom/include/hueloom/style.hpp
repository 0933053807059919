// Themes for the grammar highlighter, the session's style records and the colour helpers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hueloom/selector.hpp"

namespace hueloom {

// red, green, blue, alpha
using Rgba = std::array<uint8_t, 4>;

struct ScopeRule {
    std::string selector;
    std::optional<Rgba> foreground;
    bool bold = false;
    bool italic = false;
};

struct HighlightTheme {
    std::vector<ScopeRule> rules;
    Rgba foreground{0, 0, 0, 255};
};

namespace style {

struct Style {
    bool bold = false;
    bool italic = false;
    bool monospace = false;
    Rgba fg{0, 0, 0, 255};
    bool operator==(const Style&) const = default;
};

enum FontStyle : uint8_t { font_bold = 1, font_italic = 2 };

struct ThemeItem {
    selector::Selector selector;
    std::optional<Rgba> foreground;
    std::optional<uint8_t> font_style;  // FontStyle bits
};

// The grammar highlighter's theme: a default foreground and ranked items.
struct GrammarTheme {
    Rgba foreground{0, 0, 0, 255};
    std::vector<ThemeItem> items;
};

// What a scope stack resolves to under a theme.
struct Resolved {
    Rgba foreground;
    bool bold = false;
    bool italic = false;
};

GrammarTheme grammar_theme(const HighlightTheme& theme);

// Foreground and font style are resolved separately: each comes from the most specific item
// that sets it (a later item wins a tie).
Resolved resolve(const GrammarTheme& theme, const std::vector<std::string_view>& stack);

Rgba hue_rotate(Rgba colour, float degrees);

}  // namespace style
}  // namespace hueloom
