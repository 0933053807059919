/*
 * Checks the rules that decide whether a feedback draft can be sent, and the helpers behind them:
 * the link finder, the character count, the cleaning of optional fields and the JSON body. The
 * main table gives each draft the expected message, or none if it may be sent, plus its character
 * count. A draft gets just the first message that applies, so the cases that break two rules pin
 * the order of the checks. The wording is compared exactly.
 */
#include "feedback.hpp"

#include <gtest/gtest.h>

namespace wren::feedback {
namespace {

std::string repeat(std::string_view piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

FeedbackDraft d(std::string body, std::optional<std::string> contact = std::nullopt,
                std::optional<std::string> app_version = std::nullopt,
                std::optional<std::string> platform = std::nullopt) {
  return {std::move(body), std::move(contact), std::move(app_version), std::move(platform)};
}

// Four links, each written after `before`, with plenty of prose around them.
std::string four_links_after(const std::string& before) {
  // This prose is 27 characters, each link with its space 15 and the ending 25, so an empty
  // `before` gives 27 + 60 + 25 = 112, and each character of `before` adds four.
  std::string text = "I found these pages useful:";
  for (int i = 0; i < 4; ++i) text += " " + before + "http://e.com/" + std::to_string(i);
  return text + " and wanted to share them";
}

TEST(FeedbackValidation, RulesInOrderWithTheServiceWording) {
  const std::string too_short = "please write a little more than that";
  const std::string markup = "that looks like link markup rather than a message \u2014 please write it in plain text";
  const std::string too_many = "please include at most 3 links";
  const std::string only_link = "please say something about the link you are sending, not just the link";
  const std::string words = "please write your feedback in words";
  const std::string bytes = "feedback exceeds 16384 bytes";
  struct Case {
    std::string label;
    FeedbackDraft draft;
    std::optional<std::string> message;
    uint32_t count;
  };
  // Passes the rules by itself, so a case built on it fails just for the field it adds.
  const std::string fine = "The sidebar flickers when I resize the window.";
  const uint32_t fine_count = 46;
  const std::vector<Case> cases = {
      {"three letters in spaces", d("  abc \n"), too_short, 3},
      {"at the limit", d(repeat("a", 8000)), std::nullopt, 8000},
      {"over the limit", d(repeat("a", 8001)), "feedback must be 8000 characters or fewer; that was 8001", 8001},
      {"astral letters count two", d(repeat("\U0001D400", 2000)), std::nullopt, 4000},
      {"bytes before characters", d(repeat("\u20ac", 8000)), bytes, 8000},
      {"line feed", d("ab\ncd"), std::nullopt, 5},
      {"bbcode in capitals", d("[URL=http://x]click here for the thing[/URL]"), markup, 44},
      {"bbcode closing", d("some words [/url] more words"), markup, 28},
      {"anchor with two spaces", d("see <a  href=\"x\">this page</a> now"), markup, 34},
      {"anchor with a no-break space", d("see <A\u00a0HREF=x>this</a>"), markup, 22},
      {"anchor glued to href", d("see <ahref=x> and <abbr href=y> please"), std::nullopt, 38},
      {"prefix after a letter", d(four_links_after("a_")), std::nullopt, 120},
      {"prefix after a digit", d(four_links_after("7")), std::nullopt, 116},
      {"prefix after a parenthesis", d(four_links_after("(")), too_many, 116},
      {"prefix after a non-ASCII letter", d(four_links_after("\u00e9")), too_many, 116},
      {"prefixes at spaces", d(four_links_after("")), too_many, 112},
      {"four links whatever else", d("www.a.io www.b.io www.c.io WWW.D.IO " + repeat("words ", 50)), too_many, 335},
      {"links inside a link", d("http://a.io/?u=http://b.io/https://c.io/www.d.io is my favourite page"), std::nullopt, 69},
      {"a bare link", d("  https://example.com/page  "), only_link, 24},
      {"19 characters beside", d("https://x.io " + repeat("b", 19)), only_link, 32},
      {"20 characters beside", d("https://x.io " + repeat("b", 20)), std::nullopt, 33},
      {"digits only", d("1234 5678 90"), words, 12},
      {"both versions too long", d(fine, std::nullopt, repeat("v", 65), repeat("p", 65)),
       "app_version must be a string of at most 64 characters", fine_count},
      {"platform too long", d(fine, std::nullopt, repeat("v", 64), repeat("p", 65)),
       "platform must be a string of at most 64 characters", fine_count},
      {"contact too long", d(fine, repeat("c", 201)), "contact must be a string of at most 200 characters", fine_count},
      {"contact of white space", d(fine, " \r\n \n"), std::nullopt, fine_count},
      {"contact over the byte limit", d(fine, repeat("c", 20000)), bytes, fine_count},
      // Lower-casing shortens the first character by a byte and lengthens the last: the prefix
      // found in the lower-cased text starts inside a character of the body.
      {"prefix inside a character", d("\u1e9ehttp://x.com \u0130"), std::nullopt, 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const FeedbackValidation v = validate_feedback(c.draft);
    EXPECT_EQ(v.message, c.message);
    EXPECT_EQ(v.can_send, !c.message);
    EXPECT_EQ(v.character_count, c.count);
    EXPECT_EQ(v.character_limit, 8000u);
  }
}

TEST(FeedbackValidation, LinkFinder) {
  // Spans are half-open: the first link fills 0 to 13 and the second begins at 17. A link runs up
  // to white space, and U+3000 counts as such.
  EXPECT_EQ(find_links("HTTPS://a.io/x y www.b.io\u3000z"),
            (std::vector<LinkSpan>{{0, 14}, {17, 25}}));
  // A prefix inside a running link starts no new one, so this is a single span.
  EXPECT_EQ(find_links("see http://a.io/http://b.io"), (std::vector<LinkSpan>{{4, 27}}));
  EXPECT_TRUE(find_links("xhttp://a.io 9www.b.io _https://c.io http:/ www").empty());
  EXPECT_TRUE(find_links("\u1e9ehttp://x.com \u0130").empty());
}

TEST(FeedbackValidation, CountsAndCleaning) {
  EXPECT_EQ(count_characters(""), 0u);
  // 1 + 1 + 1 + 2: the emoji is a surrogate pair in UTF-16.
  EXPECT_EQ(count_characters("a\u00e9\u20ac\U0001F600"), 5u);
  EXPECT_EQ(clean_optional_field(std::nullopt), std::nullopt);
  EXPECT_EQ(clean_optional_field(" \r\n\u2028"), std::nullopt);
  // Carriage return and line feed each become a space, hence two spaces in the middle; the
  // no-break space is trimmed as white space.
  EXPECT_EQ(clean_optional_field("\u00a0me\r\nthere "), "me  there");
  const WireBody wire = wire_body(d(" ab\ncd "));
  // Unlike the optional fields, the body keeps its inner line breaks.
  EXPECT_EQ(wire.trimmed_body, "ab\ncd");
  EXPECT_EQ(wire.text, R"({"source":"app","body":"ab\ncd"})");
  EXPECT_EQ(wire_body(d(" abcd ")).text, R"({"source":"app","body":"abcd"})");
}

}  // namespace
}  // namespace wren::feedback
