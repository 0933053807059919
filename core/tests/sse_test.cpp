/*
 * Feeds event-stream text to the decoder in chosen chunks and compares the collected events and
 * the failure, if any. One helper runs a decoder from first chunk to finish, and another repeats
 * that run for each two-way split and for single bytes, so no result may depend on where the
 * network cut the text. The later cases cover bad UTF-8, the size caps and a decoder used after it
 * failed.
 */
#include "ai/sse.hpp"

#include <gtest/gtest.h>

namespace wren::ai::sse {
namespace {

struct Decoded {
  std::vector<std::string> events;
  std::optional<std::string> failure;
  bool operator==(const Decoded&) const = default;
};

// Stops at the first failure and skips finish then, but keeps the events decoded before it.
Decoded decode(const std::vector<std::string_view>& chunks, size_t max_line = default_max_line) {
  Decoder decoder(max_line);
  Decoded result;
  for (auto chunk : chunks) {
    result.failure = decoder.feed(chunk, result.events);
    if (result.failure) return result;
  }
  result.failure = decoder.finish();
  return result;
}

// Every split of the text into two chunks, and one byte at a time, decode alike.
void expect_split_invariant(std::string_view text, const Decoded& expected) {
  // The first and last cut leave one chunk empty, so feeding nothing must change nothing.
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    EXPECT_EQ(decode({text.substr(0, cut), text.substr(cut)}), expected) << "cut at " << cut;
  }
  std::vector<std::string_view> bytes;
  for (size_t i = 0; i < text.size(); ++i) bytes.push_back(text.substr(i, 1));
  EXPECT_EQ(decode(bytes), expected);
}

TEST(SseDecoder, EventStreamRules) {
  struct Case {
    std::string text;
    std::vector<std::string> events;
  };
  // A data line with no value still gives an event with empty text, while a block without data
  // lines gives none. Only one space after the colon is dropped, and data not closed by a blank
  // line is discarded at the end.
  for (const auto& c : std::vector<Case>{
           {"data: a\n\n", {"a"}},
           {"data: a\r\n\r\ndata: b\r\rdata: c\n\n", {"a", "b", "c"}},
           {"data: one\ndata: two\n\n", {"one\ntwo"}},
           {"data:no space\n\ndata:  two spaces\n\n", {"no space", " two spaces"}},
           {"data\n\n", {""}},
           {"data:\n\n", {""}},
           {": comment\n\nevent: ping\nid: 7\nretry: 10\n\n", {}},
           {"event: x\ndata: y\nid: 1\n\n", {"y"}},
           {"\xEF\xBB\xBF" "data: bom\n\n", {"bom"}},
           {"data: unfinished\n", {}},
           {"data: unterminated", {}},
           {"nonsense line\ndata: z\n\n", {"z"}},
           {"data: gr\xC3\xBC\xC3\x9F" "e \xE4\xB8\x96\n\n", {"gr\xC3\xBC\xC3\x9F" "e \xE4\xB8\x96"}},
       }) {
    SCOPED_TRACE(c.text);
    expect_split_invariant(c.text, Decoded{c.events, std::nullopt});
  }
}

TEST(SseDecoder, BrokenStreamsFail) {
  // C3 opens a two-byte character and 28 cannot continue it, so the error shows only once the
  // chunks are joined.
  auto invalid = decode({"data: a\n\ndata: \xC3", "\x28\n\n"});
  EXPECT_EQ(invalid.events, std::vector<std::string>{"a"});
  ASSERT_TRUE(invalid.failure);
  EXPECT_TRUE(invalid.failure->starts_with("UTF8 error: ")) << *invalid.failure;

  // The text ends two bytes into a three-byte character. More could still have come, so it is
  // finish that reports this.
  auto cut_character = decode({"data: a\n\n\xE4\xB8"});
  ASSERT_TRUE(cut_character.failure);
  EXPECT_TRUE(cut_character.failure->starts_with("UTF8 error: "));

  auto long_line = decode({"data: 12345", "6789\n\n"}, 10);
  EXPECT_EQ(long_line.failure, "Parse error: line too long");
  // "data: 1234" is exactly 10 bytes: the cap counts the field name and is inclusive.
  EXPECT_EQ(decode({"data: 1234\n\n"}, 10), (Decoded{{"1234"}, std::nullopt}));

  // Many short lines still make one event, and the event has the same cap as a line.
  EXPECT_EQ(decode({"data: 1234\ndata: 56789\n\n"}, 12), (Decoded{{"1234\n56789"}, std::nullopt}));
  // Each line fits in 12 bytes, but 6 + 1 for the joining newline + 6 makes 13. It fails without
  // waiting for the blank line.
  auto long_event = decode({"data: 123456\ndata: 12", "3456\n"}, 12);
  EXPECT_EQ(long_event.failure, "Event too long: one event's data passed 12 bytes");
  Decoder endless(1024);
  std::vector<std::string> none;
  std::optional<std::string> failure;
  for (int line = 0; line < 1000 && !failure; ++line) failure = endless.feed("data: xxxxxxxx\n", none);
  ASSERT_TRUE(failure);
  EXPECT_TRUE(failure->starts_with("Event too long")) << *failure;
  EXPECT_TRUE(none.empty());

  // A spent decoder keeps its failure.
  Decoder decoder(8);
  std::vector<std::string> events;
  EXPECT_TRUE(decoder.feed("123456789", events));
  // This line would fit in 8 bytes by itself, so the answer can only be the remembered failure.
  EXPECT_EQ(decoder.feed("data: a\n\n", events), "Parse error: line too long");
  EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace wren::ai::sse
