#include "utf8_check.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace wren::utf8 {
namespace {

bool scalar(const std::string& text) {
  return is_well_formed_scalar(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

struct Case {
  const char* bytes;
  bool well_formed;
};

// Each sequence at every offset of a 96-byte text, so that it falls inside, across and at the
// end of the 32-byte blocks, after ASCII and after a two-byte letter.
TEST(Utf8CheckTest, KnownSequencesAtEveryOffset) {
  const Case cases[] = {
      {"\xC3\xA9", true},          {"\xE2\x82\xAC", true},     {"\xF0\x9F\x90\xA6", true},
      {"\xEF\xBF\xBF", true},      {"\xF4\x8F\xBF\xBF", true},  {"\xED\x9F\xBF", true},
      {"\xC3\x28", false},         {"\xFF", false},            {"\x80", false},
      {"\xC0\xAF", false},         {"\xC1\xBF", false},        {"\xE0\x9F\xBF", false},
      {"\xED\xA0\x80", false},     {"\xF0\x8F\xBF\xBF", false}, {"\xF4\x90\x80\x80", false},
      {"\xF5\x80\x80\x80", false}, {"\xE2\x82", false},        {"\xF0\x9F\x90", false},
      {"\xF0\x9F\x90\xA6\x80", false},
  };
  for (const auto& c : cases) {
    for (size_t offset = 0; offset < 96; ++offset) {
      for (bool letter_before : {false, true}) {
        std::string text(offset, 'a');
        if (letter_before && offset >= 2) text.replace(offset - 2, 2, "\xC3\xA9");
        text += c.bytes;
        const std::string padded = text + std::string(96 - offset, 'z');
        SCOPED_TRACE(::testing::Message() << "offset " << offset << " letter " << letter_before);
        EXPECT_EQ(is_well_formed(padded), c.well_formed) << ::testing::PrintToString(c.bytes);
        EXPECT_EQ(scalar(padded), c.well_formed);
        EXPECT_EQ(is_well_formed(text), c.well_formed);  // at the very end
        EXPECT_EQ(scalar(text), c.well_formed);
      }
    }
  }
}

// Random texts, mostly well-formed with a few flipped bytes, give the same answer both ways.
TEST(Utf8CheckTest, BlockCheckAgreesWithTheByteCheck) {
  std::mt19937 random(7);
  const std::string pieces[] = {"a", "b ", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x90\xA6", "\n", "\xED\x9F\xBF"};
  int ill_formed = 0;
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    const size_t length = random() % 200;
    while (text.size() < length) text += pieces[random() % std::size(pieces)];
    if (round % 2 == 1 && !text.empty()) text[random() % text.size()] = static_cast<char>(random() % 256);
    const bool expected = scalar(text);
    ill_formed += expected ? 0 : 1;
    ASSERT_EQ(is_well_formed(text), expected) << ::testing::PrintToString(text);
  }
  EXPECT_GT(ill_formed, 1000);  // the flips do make ill-formed texts
}

}  // namespace
}  // namespace wren::utf8
