// The wire form byte for byte: what the core writes, every text with which reading fails, and
// the buffer entry points.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "ffi/frame.hpp"
#include "ffi_driver.hpp"
#include "wrenfold_core_codecs.hpp"

namespace wren::ffi {
namespace {

using testing::fresh_status;
using testing::hex;
using testing::take_error;

// Lowers a value as the core does for a result and copies the bytes out, so a test can compare
// them or measure their length.
template <class T, class Write>
std::string lowered(const T& value, Write write) {
  return testing::take_bytes(lower_value(value, write));
}

// Builds the counts, lengths and enum values of the crafted buffers, highest byte first as on the
// wire: 300 gives 00 00 01 2C.
std::string be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

TEST(WireTest, LoweredValuesByteForByte) {
  // The third field takes two bytes, unlike the four of the first two. The value 300 needs both of
  // them and appears as 01 2C, which also shows the byte order.
  highlight::HlSpan span{1, 2, 300};
  // Nests a sequence inside a record inside a sequence. The 3 takes four bytes and the 4 takes
  // eight, then a count of one leads to the span. The -1 becomes four FF bytes, and the present
  // optional is the tag 01 followed by 9.
  highlight::HlUpdate update{{{3, 4, {span}}}, -1, 9u};
  // Here -1 is a 64-bit value and so fills eight bytes with FF. The absent optional at the end
  // adds a single 00.
  git_service::CommitInfo commit{"h", "m", "a", "e", -1, std::nullopt};
  // Pairs of lowered bytes and their expected hex. Variants are numbered from one in four bytes,
  // and their data follows directly. An absent string is 00, while a present empty one is 01 and a
  // zero length, so the two stay distinct.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {lowered(WrenError::nothing_to_merge(), codec::write_WrenError), "00 00 00 06"},
      {lowered(WrenError::already_open(5), codec::write_WrenError),
       "00 00 00 07 00 00 00 00 00 00 00 05"},
      {lowered(WrenError::sync(SyncError::AuthFailed, "x"), codec::write_WrenError),
       "00 00 00 04 00 00 00 02 00 00 00 01 78"},
      {lowered(WrenError::file_changed_on_disk("p"), codec::write_WrenError),
       "00 00 00 05 00 00 00 01 70"},
      {lowered(std::optional<std::string>{}, [](Writer& w, const auto& v) { write_optional(w, v, write_string); }),
       "00"},
      {lowered(std::optional<std::string>{""}, [](Writer& w, const auto& v) { write_optional(w, v, write_string); }),
       "01 00 00 00 00"},
      {lowered(std::vector<std::string>{}, [](Writer& w, const auto& v) { write_sequence(w, v, write_string); }),
       "00 00 00 00"},
      {lowered(std::vector<std::string>{"a", ""}, [](Writer& w, const auto& v) { write_sequence(w, v, write_string); }),
       "00 00 00 02 00 00 00 01 61 00 00 00 00"},
      {lowered(merge3::MergeOutcome{merge3::NothingToMerge{}}, codec::write_MergeOutcome), "00 00 00 01"},
      {lowered(merge3::MergeOutcome{merge3::Conflicts{3}}, codec::write_MergeOutcome),
       "00 00 00 03 00 00 00 03"},
      {lowered(document_registry::DocumentClaim{document_registry::AlreadyOpen{7}}, codec::write_DocumentClaim),
       "00 00 00 02 00 00 00 00 00 00 00 07"},
      {lowered(preferences::AppTheme::named("abcd"), codec::write_AppTheme),
       "00 00 00 04 00 00 00 04 61 62 63 64"},
      {lowered(preferences::AppTheme::system(), codec::write_AppTheme), "00 00 00 01"},
      {lowered(span, codec::write_HlSpan), "00 00 00 01 00 00 00 02 01 2C"},
      {lowered(update, codec::write_HlUpdate),
       "00 00 00 01 00 00 00 03 00 00 00 00 00 00 00 04 00 00 00 01 "
       "00 00 00 01 00 00 00 02 01 2C FF FF FF FF 01 00 00 00 09"},
      {lowered(DocumentKind::Svg, codec::write_DocumentKind), "00 00 00 02"},
      {lowered(ai::AiStreamError{ai::AiErrorKind::RateLimited, ""}, codec::write_AiStreamError),
       "00 00 00 02 00 00 00 00"},
      {lowered(ai::AiStreamError{ai::AiErrorKind::Other, ""}, codec::write_AiStreamError),
       "00 00 00 04 00 00 00 00"},
      {lowered(commit, codec::write_CommitInfo),
       "00 00 00 01 68 00 00 00 01 6D 00 00 00 01 61 00 00 00 01 65 FF FF FF FF FF FF FF FF 00"},
      {lowered(external_change::DiskChange{external_change::Modified{"d", true}}, codec::write_DiskChange),
       "00 00 00 03 00 00 00 01 64 01"},
      {lowered(timeline::UnsavedBaseSource::disk_file("p"), codec::write_UnsavedBaseSource),
       "00 00 00 02 00 00 00 01 70"},
      {lowered(timeline::UnsavedBaseSource::empty(), codec::write_UnsavedBaseSource), "00 00 00 03"},
      {lowered(1.0, write_f64), "3F F0 00 00 00 00 00 00"},
  };
  for (const auto& [bytes, expected] : cases) EXPECT_EQ(hex(bytes), expected);
}

// The total is 77 bytes. A field added to the record or taken from it changes the length and fails
// here, a reminder that a front end reading the old layout would go out of step.
TEST(WireTest, ThemeTokensAreExactlyTwentyFields) {
  // Nineteen empty strings of four bytes each and one flag.
  EXPECT_EQ(lowered(theme::ThemeTokens{}, codec::write_ThemeTokens).size(), 19u * 4 + 1);
}

// Lifts `bytes` as an argument buffer of the type `read` reads; answers the failure text.
template <class T, class Read>
std::string lift_failure(std::string_view bytes, Read read) {
  // Catches only lifting errors. Another kind of exception escapes and fails the test instead of
  // passing for a failure text.
  try {
    ArgBuffer buffer(testing::buffer_of(bytes));
    // Lifting covers the whole buffer: once the value is read, left-over bytes are an error too.
    // That is how the edge with one extra byte fails although both its strings are good.
    lift_buffer<T>(buffer, read);
  } catch (const LiftError& error) {
    return error.what();
  }
  // Matches none of the expected texts, so bytes that lift by mistake show up as a plain mismatch.
  return "lifted";
}

TEST(WireTest, ReadFailureTexts) {
  using Text = std::string;
  // Strings have the most ways to fail, so their reader gets a short name for the many cases
  // below.
  auto text_read = read_string;
  // Enum values and lengths are read as signed, so FF FF FF FF is reported as -1 for an enum and
  // as out of range for a length, before the bytes left are counted. In the UTF-8 cases the index
  // is where the bad sequence starts, and the byte count is how much of it was well formed: F0 9F
  // 98 41 breaks at its fourth byte, which gives 3. A sequence that merely ends too early is
  // called incomplete. Split literals keep a hex escape from swallowing the letters after it.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {lift_failure<DocumentKind>(be32(0), codec::read_DocumentKind), "Invalid DocumentKind enum value: 0"},
      {lift_failure<SyncError>(be32(9), codec::read_SyncError), "Invalid SyncError enum value: 9"},
      {lift_failure<chat_history::Role>(be32(4), codec::read_Role), "Invalid Role enum value: 4"},
      {lift_failure<graph::GraphScope>(be32(3), codec::read_GraphScope), "Invalid GraphScope enum value: 3"},
      {lift_failure<preferences::AppTheme>(be32(0xFFFFFFFF), codec::read_AppTheme),
       "Invalid AppTheme enum value: -1"},
      {lift_failure<preferences::SyntaxTheme>(be32(4), codec::read_SyntaxTheme), "Invalid SyntaxTheme enum value: 4"},
      {lift_failure<preferences::OutsideChangeMerge>(be32(3), codec::read_OutsideChangeMerge),
       "Invalid OutsideChangeMerge enum value: 3"},
      {lift_failure<merge3::MergeHunkKind>(be32(5), codec::read_MergeHunkKind), "Invalid MergeHunkKind enum value: 5"},
      {lift_failure<publishing::PublishingProfile>(be32(0) + be32(0) + be32(2), codec::read_PublishingProfile),
       "Invalid PublishingPlatform enum value: 2"},
      {lift_failure<publishing::PublishingProfile>(be32(0) + be32(0) + be32(0xFFFFFFFF), codec::read_PublishingProfile),
       "Invalid PublishingPlatform enum value: -1"},
      {lift_failure<graph::GraphEdge>(be32(0) + be32(0) + "x", codec::read_GraphEdge),
       "junk data left in buffer after lifting (count: 1)"},
      {lift_failure<int32_t>("abc", read_i32), "not enough bytes remaining in buffer (3 < 4)"},
      {lift_failure<Text>(be32(2) + "a", text_read), "not enough bytes remaining in buffer (1 < 2)"},
      {lift_failure<std::optional<Text>>("\x02", [](Reader& r) { return read_optional<Text>(r, read_string); }),
       "unexpected tag byte for Option"},
      {lift_failure<bool>("\x02", read_bool), "unexpected byte for Boolean"},
      {lift_failure<Text>(be32(0xFFFFFFFF), text_read), "out of range integral type conversion attempted"},
      {lift_failure<std::vector<Text>>(be32(0xFFFFFFFE), [](Reader& r) { return read_sequence<Text>(r, read_string); }),
       "out of range integral type conversion attempted"},
      {lift_failure<Text>(be32(1) + "\xFF", text_read), "invalid utf-8 sequence of 1 bytes from index 0"},
      {lift_failure<Text>(be32(3) + "a\xE2\x82", text_read), "incomplete utf-8 byte sequence from index 1"},
      {lift_failure<Text>(be32(4) + "\xF0\x9F\x98\x41", text_read), "invalid utf-8 sequence of 3 bytes from index 0"},
      {lift_failure<Text>(be32(3) + "\xED\xA0\x80", text_read), "invalid utf-8 sequence of 1 bytes from index 0"},
      {lift_failure<Text>(be32(2) + "\xC0\xAF", text_read), "invalid utf-8 sequence of 1 bytes from index 0"},
      // Past, inside and after whole eight-byte words of ASCII.
      {lift_failure<Text>(be32(21) + "0123456789abc\xFF" "defghijk", text_read),
       "invalid utf-8 sequence of 1 bytes from index 13"},
      {lift_failure<Text>(be32(18) + "0123456789abcdef\xE2\x82", text_read),
       "incomplete utf-8 byte sequence from index 16"},
      {lift_failure<Text>(be32(21) + "012345678\xC3\xA9" "0123456\xC0" "abc", text_read),
       "invalid utf-8 sequence of 1 bytes from index 18"},
      // Straight after two-byte letters: a bad continuation, a cut-short sequence, a stray byte.
      {lift_failure<Text>(be32(4) + "\xC3\xA9\xC3\x28", text_read), "invalid utf-8 sequence of 1 bytes from index 2"},
      {lift_failure<Text>(be32(3) + "\xC3\xA9\xC3", text_read), "incomplete utf-8 byte sequence from index 2"},
      {lift_failure<Text>(be32(3) + "\xC3\xA9\x80", text_read), "invalid utf-8 sequence of 1 bytes from index 2"},
  };
  // Texts are compared whole, so the wording, the numbers and the positions are all part of the
  // contract.
  for (const auto& [text, expected] : cases) EXPECT_EQ(text, expected);
}

TEST(WireTest, ReadsWhatItWrites) {
  // The changed fields cover a variant that carries text, a fraction, a path and a plain enum. The
  // rest keep their defaults and must also survive the trip.
  preferences::UserPreferences prefs;
  prefs.selected_theme = preferences::AppTheme::named("Forest");
  prefs.editor_font_size = 13.5;
  prefs.workspace_path = "/notes";
  prefs.outside_change_merge = preferences::OutsideChangeMerge::Review;
  // The written buffer goes straight in as an argument, so the writer and the reader have to agree
  // on every field's order and width. A byte too many would make the lift throw.
  ArgBuffer buffer(lower_value(prefs, codec::write_UserPreferences));
  EXPECT_EQ(lift_buffer<preferences::UserPreferences>(buffer, codec::read_UserPreferences), prefs);
}

// The new capacity is the largest of eight, twice the old capacity and the size needed. One byte
// gives 8. Eight more make 9, which does not fit, so it doubles to 16. Forty more make 49, which
// is above 32, so exactly 49 is taken.
TEST(WireTest, WriterGrowsByDoublingFromEightBytes) {
  Writer writer;
  writer.put_u8(1);
  EXPECT_EQ(writer.capacity(), 8u);
  write_u64(writer, 2);
  EXPECT_EQ(writer.capacity(), 16u);
  writer.append(std::string(40, 'x').data(), 40);
  EXPECT_EQ(writer.capacity(), 49u);  // the size needed beats twice the old capacity
  // The released buffer no longer belongs to the writer, so its bytes are taken here even though
  // the test has no use for them.
  testing::take_bytes(writer.release());
}

TEST(BufferFunctionsTest, AllocFromBytesAndFree) {
  CallStatus status = fresh_status();
  // A buffer without capacity still has a data pointer that is not null, and freeing it must
  // succeed although no memory stands behind it.
  CoreBuffer empty = ffi_wrenfold_core_buffer_alloc(0, &status);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(empty.capacity, 0u);
  EXPECT_EQ(empty.len, 0u);
  EXPECT_NE(empty.data, nullptr);
  ffi_wrenfold_core_buffer_free(empty, &status);
  EXPECT_EQ(status.code, 0);

  // The new buffer's length equals its capacity, and its bytes are zero, which is why sixteen of
  // them can be read back without a write.
  CoreBuffer sixteen = ffi_wrenfold_core_buffer_alloc(16, &status);
  EXPECT_EQ(sixteen.capacity, 16u);
  EXPECT_EQ(testing::take_bytes(sixteen), std::string(16, '\0'));

  // Zero bytes, with or without data, give an empty buffer whose data is a placeholder.
  const uint8_t byte = 7;
  // A null pointer is acceptable as long as the length is zero. With a real pointer and no length,
  // the byte behind it must not end up in the buffer.
  for (const uint8_t* data : {static_cast<const uint8_t*>(nullptr), &byte}) {
    CoreBuffer none = ffi_wrenfold_core_buffer_from_bytes(CallerBytes{0, data}, &status);
    EXPECT_EQ(status.code, 0);
    EXPECT_EQ(none.capacity, 0u);
    EXPECT_EQ(none.len, 0u);
    EXPECT_NE(none.data, nullptr);
    ffi_wrenfold_core_buffer_free(none, &status);
    EXPECT_EQ(status.code, 0);
  }

  // Three bytes are promised behind a null pointer. The call must notice this before it reads and
  // report it through the status.
  ffi_wrenfold_core_buffer_from_bytes(CallerBytes{3, nullptr}, &status);
  EXPECT_EQ(status.code, 2);
  EXPECT_EQ(take_error(status), "null bytes with a non-zero length");
  // The caller's length is signed, so a negative one can arrive and must be refused before it is
  // turned into a size. The returned buffer then has null data, unlike a valid empty one. Just the
  // start of the text is compared.
  CoreBuffer negative = ffi_wrenfold_core_buffer_from_bytes(CallerBytes{-1, &byte}, &status);
  EXPECT_EQ(negative.data, nullptr);
  EXPECT_EQ(take_error(status).rfind("bytes length negative or overflowed", 0), 0u);

  // Null data is an error as soon as the length or the capacity is not zero. The fields are
  // capacity, length, data, so this case has a length of 3 and the next one a capacity of 4, and
  // each gets its own message.
  ffi_wrenfold_core_buffer_free(CoreBuffer{0, 3, nullptr}, &status);
  EXPECT_EQ(status.code, 2);
  EXPECT_EQ(take_error(status), "buffer has null data with a non-zero length");
  ffi_wrenfold_core_buffer_free(CoreBuffer{4, 0, nullptr}, &status);
  EXPECT_EQ(take_error(status), "buffer has null data with a non-zero capacity");

  // Two to the power of 63 is one more than a signed 64-bit size can hold, so the request is
  // refused as an overflow, without an attempt to allocate.
  ffi_wrenfold_core_buffer_alloc(uint64_t{1} << 63, &status);
  EXPECT_EQ(status.code, 2);
  EXPECT_EQ(take_error(status), "capacity overflow");
}

TEST(BufferFunctionsTest, Reserve) {
  CallStatus status = fresh_status();
  // A buffer of zeros with null data counts as empty and may grow. One byte is asked for, and the
  // minimum capacity of eight is given.
  CoreBuffer grown = ffi_wrenfold_core_buffer_reserve(CoreBuffer{0, 0, nullptr}, 1, &status);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(grown.capacity, 8u);
  EXPECT_EQ(grown.len, 0u);
  testing::take_bytes(grown);

  // Allocation sets the length to 10, so it is cut to 4 by hand to leave six bytes spare. The mark
  // at index 3 is the last byte in use and shows later whether the contents moved along.
  CoreBuffer ten = ffi_wrenfold_core_buffer_alloc(10, &status);
  ten.data[3] = 'z';
  ten.len = 4;
  // The amount asked for is on top of the length: 4 and 6 just fill the capacity of 10, so the
  // same memory comes back untouched.
  CoreBuffer same = ffi_wrenfold_core_buffer_reserve(ten, 6, &status);
  EXPECT_EQ(same.data, ten.data);
  EXPECT_EQ(same.capacity, 10u);
  EXPECT_EQ(same.len, 4u);
  // One byte more makes 11, which no longer fits. Doubling gives 20, and the length stays at 4
  // because reserving adds room, not content.
  CoreBuffer twenty = ffi_wrenfold_core_buffer_reserve(same, 7, &status);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(twenty.capacity, 20u);
  EXPECT_EQ(twenty.len, 4u);
  // The expected string is given its length explicitly, since it starts with zero bytes and would
  // otherwise end up empty.
  EXPECT_EQ(testing::take_bytes(twenty), std::string("\0\0\0z", 4));

  CoreBuffer small = ffi_wrenfold_core_buffer_alloc(4, &status);
  // Adding the largest 64-bit number to a length of 4 would wrap round to 3 and seem to fit. The
  // sum has to be checked, and the failed call answers a buffer with null data.
  CoreBuffer failed = ffi_wrenfold_core_buffer_reserve(small, std::numeric_limits<uint64_t>::max(), &status);
  EXPECT_EQ(failed.data, nullptr);
  EXPECT_EQ(take_error(status), "capacity overflow");
}

}  // namespace
}  // namespace wren::ffi
