// UTF-8 repair: one U+FFFD per maximal ill-formed subpart, wherever the sequence falls relative
// to the eight-byte ASCII scan.
#include <gtest/gtest.h>

#include <string>

#include "runtime/utf8.hpp"

namespace wrenfold_core::runtime {
namespace {

const std::string kReplacement = "\xEF\xBF\xBD";

struct RepairCase {
  const char* bytes;
  std::string repaired;
};

TEST(Utf8RepairTest, EachMaximalSubpartBecomesOneReplacementAtAnyOffset) {
  const RepairCase cases[] = {
      {"\xC3\xA9", "\xC3\xA9"},                       // é, well-formed
      {"\xF0\x9F\x90\xA6", "\xF0\x9F\x90\xA6"},       // a four-byte character
      {"\xC3\x28", kReplacement + "("},
      {"\xFF", kReplacement},
      {"\x80\x80", kReplacement + kReplacement},      // lone continuation bytes
      {"\xF0\x9F\x98\x41", kReplacement + "A"},       // three bytes of a four-byte start
      {"\xED\xA0\x80", kReplacement + kReplacement + kReplacement},  // a surrogate
      {"\xC0\xAF", kReplacement + kReplacement},      // an overlong form
      {"\xF4\x90\x80\x80", kReplacement + kReplacement + kReplacement + kReplacement},
  };
  for (const auto& c : cases) {
    const bool wellFormed = c.repaired == c.bytes;
    // Prefixes up to two words long put the sequence at every position in a word and across
    // word boundaries; the suffix checks the scan resumes after it.
    for (size_t prefix = 0; prefix <= 17; ++prefix) {
      for (const std::string suffix : {"", "z", "0123456789abcdef!"}) {
        // Half the runs put a two-byte letter straight before the sequence.
        const std::string ascii = std::string(prefix / 2, 'a') + (prefix % 2 == 1 ? "\xC3\xA9" : "");
        const std::string text = ascii + c.bytes + suffix;
        SCOPED_TRACE(::testing::Message() << "prefix " << prefix << ", suffix " << suffix.size());
        EXPECT_EQ(repairUtf8(text), ascii + c.repaired + suffix);
        EXPECT_EQ(isWellFormedUtf8(reinterpret_cast<const uint8_t*>(text.data()), text.size()), wellFormed);
      }
    }
  }
}

TEST(Utf8RepairTest, ASequenceCutShortAtTheEndIsOneReplacement) {
  for (size_t prefix = 0; prefix <= 17; ++prefix) {
    const std::string ascii(prefix, 'a');
    EXPECT_EQ(repairUtf8(ascii + "\xE2\x82"), ascii + kReplacement);
    EXPECT_EQ(repairUtf8(ascii + "\xF0\x9F\x90"), ascii + kReplacement);
    EXPECT_EQ(repairUtf8(ascii), ascii);
  }
}

}  // namespace
}  // namespace wrenfold_core::runtime
