// The wire form as the bindings write and read it: the byte examples of the format, crafted
// result buffers that must fail with the right error, and the reading of call statuses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>

#include "runtime/converters.hpp"
#include "support.hpp"
#include "wrenfold_core/wrenfold_core.hpp"

namespace wrenfold_core {
namespace {

using runtime::ByteReader;
using runtime::liftWhole;
using runtime::ByteWriter;
using testing::coreBufferOf;
using testing::fromHex;
using testing::toHex;
using OptString = runtime::OptionalConverter<runtime::StringConverter>;
using Strings = runtime::SequenceConverter<runtime::StringConverter>;
using Case = BindingInternalError::Case;

// The form a value has inside another value, taken straight from a ByteWriter without a core
// buffer. Compare lowered, which shows what crosses as an argument and does go through the core's
// allocator.
template <class Converter>
std::string written(const typename Converter::Value& value) {
  ByteWriter writer;
  Converter::write(value, writer);
  return toHex(writer.bytes());
}

// What a lowered buffer holds, freed afterwards.
std::string lowered(CoreBuffer buffer) {
  // A freshly lowered buffer is expected to carry no spare room.
  EXPECT_EQ(buffer.capacity, buffer.len);
  std::string hex = toHex(buffer.data, buffer.len);
  // The hex text is a copy taken beforehand, as the bytes may not be read after this.
  runtime::freeBuffer(buffer);
  return hex;
}

// One row of the table: the bytes are made by a function, so each example runs inside the loop and
// a mismatch is reported with its name.
struct ByteExample {
  const char* what;
  std::function<std::string()> bytes;
  const char* expected;
};

// Pins the format byte for byte. Integers are big-endian, counts take four bytes, and a string
// argument has no count because the buffer's length already tells it, while a bytes argument keeps
// its count. The sequence of "ab" and "" is count 2, then length 2 with 61 62, then length 0.
TEST(ByteFormTest, ValuesAreWrittenAsTheFormatSays) {
  WorkspaceNode leaf{"b", "/a/b", "b", false, {}};
  // A nested value is written in place: the parent's name, path, empty third string and flag 01,
  // then child count 1, then the leaf's own fields. The leaf ends with child count 0, which stops
  // the recursion.
  WorkspaceNode node{"a", "/a", "", true, {leaf}};
  // Enum and error indexes are four bytes and start at 1. AlreadyOpen{3} is therefore index 7
  // followed by the session id in eight bytes, and SyncFailed is index 4, then the index of its
  // kind, then the message with its count.
  const ByteExample examples[] = {
      {"string inside a value", [] { return written<runtime::StringConverter>("abc"); }, "00 00 00 03 61 62 63"},
      {"string argument", [] { return lowered(runtime::StringConverter::lower("abc")); }, "61 62 63"},
      {"empty string argument", [] { return lowered(runtime::StringConverter::lower("")); }, ""},
      {"empty string inside a value", [] { return written<runtime::StringConverter>(""); }, "00 00 00 00"},
      {"é counts bytes", [] { return written<runtime::StringConverter>("é"); }, "00 00 00 02 C3 A9"},
      {"bytes argument", [] { return lowered(runtime::BytesConverter::lower({1, 2, 3})); }, "00 00 00 03 01 02 03"},
      {"i32 -2", [] { return written<runtime::IntConverter<int32_t>>(-2); }, "FF FF FF FE"},
      {"u16 258", [] { return written<runtime::IntConverter<uint16_t>>(258); }, "01 02"},
      {"f64 1.0", [] { return written<runtime::F64Converter>(1.0); }, "3F F0 00 00 00 00 00 00"},
      {"f64 -0.0", [] { return written<runtime::F64Converter>(-0.0); }, "80 00 00 00 00 00 00 00"},
      {"optional u32 5", [] { return written<runtime::OptionalConverter<runtime::IntConverter<uint32_t>>>(5u); }, "01 00 00 00 05"},
      {"optional i64 -1", [] { return written<runtime::OptionalConverter<runtime::IntConverter<int64_t>>>(-1); }, "01 FF FF FF FF FF FF FF FF"},
      {"optional f64 0.5", [] { return written<runtime::OptionalConverter<runtime::F64Converter>>(0.5); }, "01 3F E0 00 00 00 00 00 00"},
      {"absent optional string", [] { return lowered(OptString::lower(std::nullopt)); }, "00"},
      {"present empty string", [] { return lowered(OptString::lower("")); }, "01 00 00 00 00"},
      {"present string ab", [] { return lowered(OptString::lower("ab")); }, "01 00 00 00 02 61 62"},
      {"present empty bytes", [] { return written<runtime::OptionalConverter<runtime::BytesConverter>>(std::vector<uint8_t>{}); }, "01 00 00 00 00"},
      {"sequence ab and empty", [] { return written<Strings>({"ab", ""}); }, "00 00 00 02 00 00 00 02 61 62 00 00 00 00"},
      {"empty sequence", [] { return written<Strings>({}); }, "00 00 00 00"},
      {"DocumentKind markdown", [] { return lowered(lowerDocumentKind(DocumentKind::markdown)); }, "00 00 00 01"},
      {"GraphScope workspace", [] { return lowered(lowerGraphScope(GraphScope::workspace)); }, "00 00 00 02"},
      {"DocumentState without file",
       [] { return written<FfiConverterTypeDocumentState>({"", std::nullopt, true, DocumentKind::svg}); },
       "00 00 00 00 00 01 00 00 00 02"},
      {"DocumentState with a.md",
       [] { return written<FfiConverterTypeDocumentState>({"x", "a.md", false, DocumentKind::markdown}); },
       "00 00 00 01 78 01 00 00 00 04 61 2E 6D 64 00 00 00 00 01"},
      {"WorkspaceNode with one leaf child", [&] { return written<FfiConverterTypeWorkspaceNode>(node); },
       "00 00 00 01 61 00 00 00 02 2F 61 00 00 00 00 01 00 00 00 01 "
       "00 00 00 01 62 00 00 00 04 2F 61 2F 62 00 00 00 01 62 00 00 00 00 00"},
      {"WrenError AlreadyOpen is index 7",
       [] { return written<FfiConverterTypeWrenError>(WrenError::AlreadyOpen{3}); },
       "00 00 00 07 00 00 00 00 00 00 00 03"},
      {"WrenError SyncFailed is index 4",
       [] { return written<FfiConverterTypeWrenError>(WrenError::SyncFailed{SyncError::network, "x"}); },
       "00 00 00 04 00 00 00 01 00 00 00 01 78"},
      {"AiErrorKind other is index 4",
       [] { return written<FfiConverterTypeAiStreamError>({AiErrorKind::other, "x"}); },
       "00 00 00 04 00 00 00 01 78"},
  };
  // The node example captures node by reference, so the examples must run while node is in scope,
  // as they do here.
  for (const auto& example : examples) EXPECT_EQ(example.bytes(), example.expected) << example.what;
}

TEST(ByteFormTest, ReadingRepairsAndAcceptsWhatTheFormatAllows) {
  // The count 2 covers both bytes. C3 opens a two-byte sequence that 28 does not continue, so C3
  // alone becomes U+FFFD and 28 stays as the parenthesis.
  const auto repaired = fromHex("00 00 00 02 C3 28");
  ByteReader reader(repaired.data(), repaired.size());
  EXPECT_EQ(runtime::StringConverter::read(reader), "\xEF\xBF\xBD(");

  // Any byte other than 0 reads as true, yet true is written as 01, so reading and writing back
  // may change the byte.
  const auto two = fromHex("02");
  ByteReader boolReader(two.data(), two.size());
  EXPECT_TRUE(runtime::BoolConverter::read(boolReader));
  EXPECT_EQ(written<runtime::BoolConverter>(true), "01");

  EXPECT_EQ(liftDocumentKind(coreBufferOf("00 00 00 02")), DocumentKind::svg);
  // The tag 0 is the whole buffer here; a byte after it would be left over and fail the lift.
  EXPECT_EQ(OptString::lift(coreBufferOf("00")), std::nullopt);
  // A string result without data is the empty string, and the buffer is still freed.
  EXPECT_EQ(runtime::StringConverter::lift(CoreBuffer{0, 0, nullptr}), "");
}

// A single read either succeeds or moves nothing, but a converter made of several reads does not
// go back to its start.
TEST(ByteFormTest, AFailedReadLeavesTheOffsetWhereItWas) {
  // Three bytes cannot fill a four-byte integer, so the offset stays at 0.
  const auto three = fromHex("00 00 00");
  ByteReader reader(three.data(), three.size());
  EXPECT_THROW(reader.readInt<uint32_t>(), BindingInternalError);
  EXPECT_EQ(reader.offset(), 0);

  // The count 5 is read and passes, then taking five bytes fails with three left. The offset stays
  // at 4, just after the count.
  const auto shortString = fromHex("00 00 00 05 61 62 63");
  ByteReader stringReader(shortString.data(), shortString.size());
  EXPECT_THROW(runtime::StringConverter::read(stringReader), BindingInternalError);
  EXPECT_EQ(stringReader.offset(), 4);
}

// The core makes no empty buffer from bytes (it hands back no data at all), so an empty
// result is a one-byte buffer cut to length 0, as the core's own empty results come.
CoreBuffer craftedBuffer(std::string_view hex) {
  if (!hex.empty()) return coreBufferOf(hex);
  // The data pointer has to be non-null, because liftWhole stops the process on a buffer without
  // data before any read could fail. Only len changes; capacity still describes the byte that was
  // allocated.
  CoreBuffer buffer = coreBufferOf("00");
  buffer.len = 0;
  return buffer;
}

// One malformed buffer, the lift to run on it and the case it must throw. The lift returns
// nothing, so converters of different value types fit one table.
struct CraftedBuffer {
  const char* what;
  const char* hex;
  std::function<void(CoreBuffer)> lift;
  Case expected;
};

// Every lift here must end in a BindingInternalError. In liftWhole the buffer belongs to an
// OwnedBuffer, so it is freed while the exception unwinds, whichever read failed.
TEST(CraftedResultTest, EveryBadBufferFailsWithItsCaseAndIsFreed) {
  const auto kind = [](CoreBuffer b) { liftDocumentKind(b); };
  const auto optional = [](CoreBuffer b) { OptString::lift(b); };
  // For count 2^31-1 with four bytes left, read reserves room for min(2147483647, 4) = 4 items,
  // reads one empty string from the four bytes and fails on the next count. Without that limit it
  // would first ask for memory for over two billion strings.
  const auto strings = [](CoreBuffer b) { Strings::lift(b); };
  const auto bytes = [](CoreBuffer b) { runtime::BytesConverter::lift(b); };
  // Places the bad enum behind other fields: four bytes of empty string, an absent optional, a
  // false flag, then index 3, one past the last kind.
  const auto state = [](CoreBuffer b) { liftDocumentState(b); };
  // The order of checks shows in the expected cases. The tag FF fails before the four bytes after
  // it are looked at, and a left-over byte is reported only after the value itself was read: index
  // 2 is valid, so the extra 00 gives incompleteData.
  const CraftedBuffer cases[] = {
      {"empty buffer", "", kind, Case::bufferOverflow},
      {"empty optional buffer", "", optional, Case::bufferOverflow},
      {"too few bytes", "00 00 00", kind, Case::bufferOverflow},
      {"a byte left over", "00 00 00 02 00", kind, Case::incompleteData},
      {"optional tag 02", "02", optional, Case::unexpectedOptionalTag},
      {"optional tag FF", "FF 00 00 00 00", optional, Case::unexpectedOptionalTag},
      {"enum index 0", "00 00 00 00", kind, Case::unexpectedEnumCase},
      {"enum index -1", "FF FF FF FF", kind, Case::unexpectedEnumCase},
      {"enum index one past the last", "00 00 00 03", kind, Case::unexpectedEnumCase},
      {"nested enum index past the last", "00 00 00 00 00 00 00 00 00 03", state, Case::unexpectedEnumCase},
      {"negative count", "FF FF FF FF", strings, Case::bufferOverflow},
      {"negative bytes count", "80 00 00 00", bytes, Case::bufferOverflow},
      {"count 2^31-1 with four bytes left", "7F FF FF FF 00 00 00 00", strings, Case::bufferOverflow},
      {"bytes count 2^31-1 with four bytes left", "7F FF FF FF 00 00 00 00", bytes, Case::bufferOverflow},
      {"count 3 with two items", "00 00 00 03 00 00 00 00 00 00 00 00", strings, Case::bufferOverflow},
  };
  // Holds just the cases that the table above expects. A row with another case needs its text here
  // as well, since at() throws on a missing key.
  const std::map<Case, std::string> descriptions = {
      {Case::bufferOverflow, "Reading the requested value would read past the end of the buffer"},
      {Case::incompleteData, "The buffer still has data after lifting its containing value"},
      {Case::unexpectedOptionalTag, "Unexpected optional tag; should be 0 or 1"},
      {Case::unexpectedEnumCase, "Raw enum value doesn't match any cases"},
  };
  for (const auto& crafted : cases) {
    try {
      crafted.lift(craftedBuffer(crafted.hex));
      // Reached only when the lift returned instead of throwing. The failure does not end the
      // test, so the remaining rows still run.
      ADD_FAILURE() << crafted.what << ": lifted";
    } catch (const BindingInternalError& error) {
      EXPECT_EQ(error.which(), crafted.expected) << crafted.what;
      // One side is a std::string, so the texts are compared by content and not by pointer.
      EXPECT_EQ(error.what(), descriptions.at(crafted.expected)) << crafted.what;
    }
  }
}

// Statuses are made by hand and passed straight to checkCallStatus, so each code can be tried
// without getting the core to produce it.
TEST(CallStatusTest, EachCodeIsReadAsItsMeaning) {
  // Code 0 returns at once; neither the buffer nor the lifter is used.
  CallStatus ok{0, {0, 0, nullptr}};
  EXPECT_NO_THROW(runtime::checkCallStatus(ok, &throwWrenError));

  // A length of 0 selects the fixed message, so a panic without text still says something.
  CallStatus silentPanic{2, {0, 0, nullptr}};
  try {
    runtime::checkCallStatus(silentPanic, &throwWrenError);
    ADD_FAILURE() << "code 2 passed";
  } catch (const BindingInternalError& error) {
    EXPECT_EQ(error.which(), Case::corePanic);
    EXPECT_STREQ(error.what(), "The core panicked without a message");
  }

  // The message bytes spell "boom" with no count in front, because StringConverter::lift takes the
  // whole buffer as text. The missing lifter does not matter for code 2.
  CallStatus panic{2, coreBufferOf("62 6F 6F 6D")};
  try {
    runtime::checkCallStatus(panic, nullptr);
    ADD_FAILURE() << "code 2 passed";
  } catch (const BindingInternalError& error) {
    EXPECT_STREQ(error.what(), "boom");
  }

  // Without a lifter the contents are never read: the buffer is freed and the error counts as
  // undeclared, although the same bytes lift well in the next step.
  CallStatus undeclared{1, coreBufferOf("00 00 00 06")};
  try {
    runtime::checkCallStatus(undeclared, nullptr);
    ADD_FAILURE() << "code 1 passed";
  } catch (const BindingInternalError& error) {
    EXPECT_EQ(error.which(), Case::unexpectedCallError);
  }

  // Four bytes are enough here, as the error at index 6 has no fields to follow its index.
  CallStatus declared{1, coreBufferOf("00 00 00 06")};
  EXPECT_THROW(runtime::checkCallStatus(declared, &throwWrenError), WrenError);

  // No error has index 9, so the lifter itself throws. Its exception leaves checkCallStatus before
  // the line after the lifter call, hence unexpectedEnumCase and not unexpectedCallError.
  CallStatus unknownVariant{1, coreBufferOf("00 00 00 09")};
  try {
    runtime::checkCallStatus(unknownVariant, &throwWrenError);
    ADD_FAILURE() << "index 9 lifted";
  } catch (const BindingInternalError& error) {
    EXPECT_EQ(error.which(), Case::unexpectedEnumCase);
  }

  // An unknown code leaves its buffer alone, so this status carries none that would then stay
  // allocated.
  CallStatus seven{7, {0, 0, nullptr}};
  try {
    runtime::checkCallStatus(seven, &throwWrenError);
    ADD_FAILURE() << "code 7 passed";
  } catch (const BindingInternalError& error) {
    EXPECT_EQ(error.which(), Case::unexpectedCallStatusCode);
  }
}

// Death tests match substrings: glibc's regexec can deadlock under ASan in the watching parent.
TEST(CallStatusDeathTest, CancellationStopsTheProcess) {
  CallStatus cancelled{3, {0, 0, nullptr}};
  // The statement runs in a child process whose standard error is matched, which is where fatal
  // writes its message before it aborts.
  EXPECT_DEATH(runtime::checkCallStatus(cancelled, &throwWrenError), ::testing::HasSubstr("Cancellation not supported yet"));
}

TEST(CraftedResultDeathTest, AResultWithoutDataStopsNamingTheEntryPoint) {
  // A null pointer stops the process before the converter reads anything, unlike the buffer of
  // length 0 with data, which throws bufferOverflow.
  EXPECT_DEATH(liftWhole<FfiConverterTypeDocumentState>(CoreBuffer{0, 0, nullptr}, "wrenfold_core_fn_method_x"),
               ::testing::HasSubstr("wrenfold_core_fn_method_x: the core handed over a buffer without data"));
}

TEST(WrenErrorTest, EveryCaseDescribesItself) {
  // The expected texts are raw strings, so their backslashes are the ones in the output. The first
  // row covers quote, backslash, apostrophe, newline, return and tab. The nul row passes length 4,
  // because a plain literal would end at the NUL. NothingToMerge has no fields and so no
  // parentheses.
  const std::pair<WrenError, const char*> cases[] = {
      {WrenError::IoError{"a\"b\\c'd\ne\rf\tg"}, R"(wrenfold_core.WrenError.IoError(message: "a\"b\\c\'d\ne\rf\tg"))"},
      {WrenError::JsonError{std::string("nul\0", 4)}, R"(wrenfold_core.WrenError.JsonError(message: "nul\0"))"},
      {WrenError::Generic{"plain"}, R"(wrenfold_core.WrenError.Generic(message: "plain"))"},
      {WrenError::SyncFailed{SyncError::network, "no route"},
       R"(wrenfold_core.WrenError.SyncFailed(kind: wrenfold_core.SyncError.network, message: "no route"))"},
      {WrenError::SyncFailed{SyncError::unrelatedHistory, ""},
       R"(wrenfold_core.WrenError.SyncFailed(kind: wrenfold_core.SyncError.unrelatedHistory, message: ""))"},
      {WrenError::FileChangedOnDisk{"/notes/a.md"}, R"(wrenfold_core.WrenError.FileChangedOnDisk(path: "/notes/a.md"))"},
      {WrenError::NothingToMerge{}, "wrenfold_core.WrenError.NothingToMerge"},
      {WrenError::AlreadyOpen{3}, "wrenfold_core.WrenError.AlreadyOpen(sessionId: 3)"},
  };
  // Both ways to the text must agree. A C string would end at a raw NUL, so what() can show the
  // whole nul row only because the NUL is escaped.
  for (const auto& [error, description] : cases) {
    EXPECT_EQ(error.errorDescription(), description);
    EXPECT_STREQ(error.what(), description);
  }
}

TEST(ValueSemanticsTest, EqualityAndHashingFollowTheFields) {
  // Equal values must have equal hashes. 0.0 and -0.0 compare equal but differ in their bits, so
  // hashing the bits would break that rule; hashOf returns 0 for both.
  const LayoutNode zero{"n", "t", std::nullopt, true, 0.0, 1.0, 0.0, 0.0, false};
  LayoutNode negativeZero = zero;
  negativeZero.x = -0.0;
  EXPECT_EQ(zero, negativeZero);
  EXPECT_EQ(std::hash<LayoutNode>{}(zero), std::hash<LayoutNode>{}(negativeZero));
  LayoutNode nan = zero;
  nan.y = std::nan("");
  // NaN differs from itself, and that must carry over to the whole node: equality may not take a
  // shortcut for the same object.
  EXPECT_NE(nan, nan);
  // Names in two normal forms are two files on Linux: compared byte for byte.
  EXPECT_NE((DocumentState{"", "caf\xC3\xA9", false, DocumentKind::markdown}),
            (DocumentState{"", "cafe\xCC\x81", false, DocumentKind::markdown}));
  EXPECT_EQ(WrenError(WrenError::Generic{"x"}), WrenError(WrenError::Generic{"x"}));
  // The message is the same in both, so the hashes can differ only if the error's case goes into
  // them too.
  EXPECT_NE(std::hash<WrenError>{}(WrenError::Generic{"x"}), std::hash<WrenError>{}(WrenError::IoError{"x"}));
}

TEST(DebugTextTest, SecretsAreRedacted) {
  const AiConfig config{"openai", "https://api.example", "m", "sk-secret"};
  const std::string text = debugString(config);
  // Checks both halves: the secret is nowhere in the text, and the label still stands there with
  // its placeholder, so dropping the field altogether would fail as well.
  EXPECT_EQ(text.find("sk-secret"), std::string::npos) << text;
  EXPECT_NE(text.find("apiKey: <redacted>"), std::string::npos) << text;
}

}  // namespace
}  // namespace wrenfold_core
