/*
 * Exercises the styling chain in three steps: rotating a colour's hue, parsing and matching scope
 * selectors, and turning a theme's rules into one style for a scope stack. The last builds on the
 * middle one, since a rule's selector must parse before it can match. Scope stacks are listed
 * outermost first.
 */
#include <gtest/gtest.h>

#include "hueloom/selector.hpp"
#include "hueloom/style.hpp"

namespace hueloom {
namespace {

using style::hue_rotate;

// Expected values cross-checked against Python's colorsys HLS conversion.
TEST(HueRotate, FollowsTheHslArithmetic) {
    // The colour 51,102,255 has hue 225 and channels spanning 51 to 255. Adding 20 gives 245,
    // which is 5/60 past pure blue, so red becomes 51 + 204 * 5/60 = 68 and green drops to 51.
    // Alpha passes through, and angles may be negative or a full turn.
    struct Case {
        Rgba in;
        float degrees;
        Rgba want;
    } cases[] = {
        {{255, 0, 0, 255}, 120, {0, 255, 0, 255}},
        {{255, 0, 0, 128}, 240, {0, 0, 255, 128}},
        {{255, 0, 0, 255}, -120, {0, 0, 255, 255}},
        {{51, 102, 255, 200}, 0, {51, 102, 255, 200}},
        {{51, 102, 255, 255}, 360, {51, 102, 255, 255}},
        {{51, 102, 255, 255}, 20, {68, 51, 255, 255}},
        {{51, 102, 255, 255}, -40, {51, 238, 255, 255}},
        {{200, 150, 100, 255}, 90, {100, 200, 100, 255}},
        {{128, 128, 128, 7}, 77, {128, 128, 128, 7}},  // a grey is returned unchanged
        {{0, 0, 0, 0}, 180, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        Rgba got = hue_rotate(c.in, c.degrees);
        EXPECT_EQ(got, c.want) << int(c.in[0]) << "," << int(c.in[1]) << "," << int(c.in[2]) << " by " << c.degrees
                               << " gave " << int(got[0]) << "," << int(got[1]) << "," << int(got[2]);
    }
}

TEST(Selector, ParsesAndRejects) {
    EXPECT_TRUE(selector::parse("a.b c, d - e"));
    EXPECT_TRUE(selector::parse("L:text.html -comment"));
    for (const char* bad : {"", "  ", "a, ", "a (b)", "- a", "a -"}) EXPECT_FALSE(selector::parse(bad)) << bad;
}

TEST(Selector, MatchesPrefixesPathsAndExclusions) {
    std::vector<std::string_view> stack = {"text.html.markdown", "markup.heading.1.markdown", "entity.name.section.markdown"};
    // Dereferences the parse result unchecked, so pass only selectors that parse.
    auto m = [&](const char* sel) { return bool(selector::match(*selector::parse(sel), stack)); };
    EXPECT_TRUE(m("entity.name"));
    EXPECT_TRUE(m("markup.heading entity"));
    EXPECT_TRUE(m("text markup.heading.1"));
    EXPECT_FALSE(m("entity.nam"));                 // prefixes end at a dot
    EXPECT_FALSE(m("entity.name markup.heading"));  // order matters
    EXPECT_FALSE(m("entity -markup.heading"));
    EXPECT_TRUE(m("nothing, entity"));
    EXPECT_FALSE(m("entity - (string, markup.heading)"));  // a group excludes each of its paths
    EXPECT_TRUE(m("entity - (string, comment text)"));
    // The exclusion misses: no comment scope is on the stack, and "entity markup" needs a markup
    // scope inside the entity one. That leaves text to match.
    EXPECT_TRUE(m("R:text - (comment, entity markup), string"));
    for (const char* bad : {"entity - (string", "entity (string)", "entity - (string) x", "- (string)"})
        EXPECT_FALSE(selector::parse(bad)) << bad;
}

TEST(Theme, RanksDeeperLongerAndLaterRules) {
    Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, grey{9, 9, 9, 255};
    HighlightTheme theme;
    theme.foreground = grey;
    theme.rules = {
        {"markup.heading", red, true, false},
        {"markup.heading.1 entity.name", green, false, false},
        {"entity.name", blue, false, false},
        {"not a (selector", red, false, true},
        {"string", red, false, false},
        {"string", green, false, false},
    };
    auto t = style::grammar_theme(theme);
    // Six rules give five items, as the one with the unclosed group does not parse and is dropped
    // without failing the rest.
    EXPECT_EQ(t.items.size(), 5u);
    auto r = [&](std::vector<std::string_view> s) { return style::resolve(t, s); };
    auto heading = r({"text.html.markdown", "markup.heading.1.markdown"});
    EXPECT_EQ(heading.foreground, red);
    EXPECT_TRUE(heading.bold);
    // The path rule beats the shorter one at the same depth; the bold of the heading rule stays,
    // since neither sets a font style.
    auto section = r({"text.html.markdown", "markup.heading.1.markdown", "entity.name.section.markdown"});
    EXPECT_EQ(section.foreground, green);
    EXPECT_TRUE(section.bold);
    EXPECT_FALSE(section.italic);
    // There is no heading scope on this stack, so the path rule cannot match and the plain
    // entity.name rule decides.
    EXPECT_EQ(r({"x", "entity.name.function"}).foreground, blue);
    EXPECT_EQ(r({"x", "string.quoted"}).foreground, green);  // a later equal rule wins
    EXPECT_EQ(r({"x", "plain"}).foreground, grey);
}

}  // namespace
}  // namespace hueloom
