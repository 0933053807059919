/*
 * Turns a highlight theme into parsed rules, picks the style for a scope stack, and rotates the
 * hue of a colour. grammar_theme() parses the selectors once, and resolve() runs each resulting
 * item against a stack. Colour and font are decided separately, so they may come from different
 * rules. hue_rotate() is independent of the themes and goes from RGB to hue, saturation and
 * lightness and back.
 */
#include "hueloom/style.hpp"

#include <algorithm>
#include <cmath>

namespace hueloom::style {

GrammarTheme grammar_theme(const HighlightTheme& theme) {
    GrammarTheme out;
    out.foreground = theme.foreground;
    for (const auto& rule : theme.rules) {
        auto sel = selector::parse(rule.selector);
        if (!sel) continue;  // an unreadable selector is dropped
        ThemeItem item;
        item.selector = std::move(*sel);
        item.foreground = rule.foreground;
        // A rule that is neither bold nor italic leaves font_style unset, so it cannot switch off
        // the font of another rule.
        if (rule.bold || rule.italic)
            item.font_style = uint8_t((rule.bold ? font_bold : 0) | (rule.italic ? font_italic : 0));
        out.items.push_back(std::move(item));
    }
    return out;
}

Resolved resolve(const GrammarTheme& theme, const std::vector<std::string_view>& stack) {
    Resolved out{theme.foreground, false, false};
    std::optional<selector::Score> best_fg, best_font;
    for (const auto& item : theme.items) {
        if (!item.foreground && !item.font_style) continue;
        auto hit = selector::match(item.selector, stack);
        if (!hit) continue;
        // Equal scores go to the later rule, because the comparison admits ties.
        if (item.foreground && (!best_fg || hit->score >= *best_fg)) {
            best_fg = hit->score;
            out.foreground = *item.foreground;
        }
        if (item.font_style && (!best_font || hit->score >= *best_font)) {
            best_font = hit->score;
            out.bold = (*item.font_style & font_bold) != 0;
            out.italic = (*item.font_style & font_italic) != 0;
        }
    }
    return out;
}

namespace {

// Brings a hue back into one turn: 1.25 becomes 0.25 and -0.25 becomes 0.75.
float wrap_unit(float t) {
    t = t - std::trunc(t);
    if (t < 0.0f) t += 1.0f;
    return t;
}

float hue_channel(float p, float q, float t) {
    t = wrap_unit(t);
    const float sixth = 1.0f / 6.0f, half = 0.5f, two_thirds = 2.0f / 3.0f;
    if (t < sixth) return p + (q - p) * 6.0f * t;
    if (t < half) return q;
    if (t < two_thirds) return p + (q - p) * (two_thirds - t) * 6.0f;
    return p;
}

uint8_t to_byte(float v) {
    float scaled = std::round(v * 255.0f);  // halves away from zero
    if (scaled < 0.0f) scaled = 0.0f;
    if (scaled > 255.0f) scaled = 255.0f;
    return uint8_t(scaled);
}

}  // namespace

Rgba hue_rotate(Rgba colour, float degrees) {
    float r = float(colour[0]) / 255.0f, g = float(colour[1]) / 255.0f, b = float(colour[2]) / 255.0f;
    float mx = std::max({r, g, b}), mn = std::min({r, g, b});
    float d = mx - mn;
    // Greys have no hue to turn, and the divisions by `d` below need it to be non-zero.
    if (d == 0.0f) return colour;
    float l = 0.5f * (mx + mn);
    float s = l > 0.5f ? d / (2.0f - mx - mn) : d / (mx + mn);
    float h;
    if (mx == r) h = (g - b) / d + (g < b ? 6.0f : 0.0f);
    else if (mx == g) h = (b - r) / d + 2.0f;
    else h = (r - g) / d + 4.0f;
    h = wrap_unit(h / 6.0f + degrees / 360.0f);
    float q = l < 0.5f ? l * (1.0f + s) : l + s - l * s;
    float p = 2.0f * l - q;
    const float third = 1.0f / 3.0f;
    // Pure red turned by 120 degrees has h = 1/3, q = 1 and p = 0, which gives pure green; alpha
    // passes through.
    return Rgba{to_byte(hue_channel(p, q, h + third)), to_byte(hue_channel(p, q, h)),
                to_byte(hue_channel(p, q, h - third)), colour[3]};
}

}  // namespace hueloom::style
