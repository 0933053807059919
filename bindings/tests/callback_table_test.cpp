// The callback table the bindings register with the core: handles, stale handles, arguments
// that cannot be lifted and app objects that throw, driven slot by slot as the core calls them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "recording_stream.hpp"
#include "runtime/converters.hpp"
#include "support.hpp"

namespace wrenfold_core {
namespace {

using testing::coreBufferOf;
using testing::RecordingStream;

// Drives the callback table by hand: a test puts an app object into the handle map, calls table
// entries with the handle it got back and reads the outcome from a CallStatus. A status starts
// with code 0 and an empty buffer; a failing entry leaves code 2 and a text in error_buf, which
// failureText lifts. The fixture holds the table and the map by reference, so handles a test
// inserts stay there until it frees them.
CallStatus freshStatus() { return CallStatus{0, CoreBuffer{0, 0, nullptr}}; }

// The text a failing entry handed back, with its buffer freed.
std::string failureText(CallStatus& status) {
  EXPECT_EQ(status.code, 2);
  return runtime::StringConverter::lift(status.error_buf);
}

class CallbackTableTest : public ::testing::Test {
 protected:
  void SetUp() override { runtime::ensureCoreInitialized(); }
  const AiStreamCallbackVTable& table = detail::callbackTableAiStreamCallback();
  runtime::HandleMap<AiStreamCallback>& handles = detail::handleMapAiStreamCallback();
};

TEST(HandleMapTest, HandsOutOddHandlesAndOneObjectCanHoldSeveral) {
  runtime::HandleMap<AiStreamCallback> map;
  auto stream = std::make_shared<RecordingStream>();
  // Handles step by two, and inserting the same object again makes a separate entry: 1, then 3,
  // then 5 for the clone. Removing 3 leaves 1 and 5, hence the size of 2.
  EXPECT_EQ(map.insert(stream), 1u);
  EXPECT_EQ(map.insert(stream), 3u);
  EXPECT_EQ(map.clone(1), 5u);
  EXPECT_EQ(map.get(5), stream);
  map.remove(3);
  EXPECT_THROW(map.get(3), BindingInternalError);
  EXPECT_EQ(map.size(), 2u);
}

TEST_F(CallbackTableTest, StreamEntriesReachTheObjectOnTheCallingThread) {
  auto stream = std::make_shared<RecordingStream>();
  const uint64_t handle = handles.insert(stream);
  CallStatus status = freshStatus();
  table.on_token(handle, runtime::StringConverter::lower("tok"), nullptr, &status);
  // An empty buffer with a null data pointer is a valid empty string, recorded as "token:".
  table.on_token(handle, CoreBuffer{0, 0, nullptr}, nullptr, &status);
  table.on_document_edited(handle, runtime::StringConverter::lower("new"), nullptr, &status);
  // Case number 4, then a text length of 2, then the bytes of "no".
  table.on_error(handle, coreBufferOf("00 00 00 04 00 00 00 02 6E 6F"), nullptr, &status);
  table.on_complete(handle, nullptr, &status);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(stream->calls(),
            (std::vector<std::string>{"token:tok", "token:", "edited:new", "error:no", "complete"}));
  EXPECT_EQ(stream->threads().front(), std::this_thread::get_id());
  table.free(handle);
}

TEST_F(CallbackTableTest, AStaleHandleAnswersItsNameAndCallsNothing) {
  auto stream = std::make_shared<RecordingStream>();
  const uint64_t handle = handles.insert(stream);
  table.free(handle);
  CallStatus status = freshStatus();
  table.on_token(handle, runtime::StringConverter::lower("lost"), nullptr, &status);
  EXPECT_EQ(failureText(status), "unexpectedStaleHandle");
  // Lifting the text freed the buffer the old status pointed to, so the next call needs a new one.
  status = freshStatus();
  // This record is well formed, case 1 with an empty message, so only the handle can cause the
  // failure.
  table.on_error(handle, coreBufferOf("00 00 00 01 00 00 00 00"), nullptr, &status);
  EXPECT_EQ(failureText(status), "unexpectedStaleHandle");
  EXPECT_TRUE(stream->calls().empty());
}

TEST_F(CallbackTableTest, AnErrorRecordThatCannotBeLiftedNamesTheLiftingError) {
  auto stream = std::make_shared<RecordingStream>();
  const uint64_t handle = handles.insert(stream);
  // In order: a case number past the last one, a complete record with one byte left over, and a
  // text length of 9 with no bytes behind it.
  const std::pair<const char*, const char*> cases[] = {
      {"00 00 00 05 00 00 00 00", "unexpectedEnumCase"},
      {"00 00 00 01 00 00 00 00 00", "incompleteData"},
      {"00 00 00 01 00 00 00 09", "bufferOverflow"},
  };
  for (const auto& [hex, name] : cases) {
    CallStatus status = freshStatus();
    table.on_error(handle, coreBufferOf(hex), nullptr, &status);
    EXPECT_EQ(failureText(status), name) << hex;
  }
  EXPECT_TRUE(stream->calls().empty());
  table.free(handle);
}

TEST_F(CallbackTableTest, AnObjectThatThrowsAnswersStatusTwoAndTheProcessLives) {
  const uint64_t handle = handles.insert(std::make_shared<testing::ThrowingStream>());
  CallStatus status = freshStatus();
  table.on_token(handle, runtime::StringConverter::lower("x"), nullptr, &status);
  EXPECT_EQ(failureText(status), "the app failed");
  status = freshStatus();
  table.on_complete(handle, nullptr, &status);
  EXPECT_EQ(failureText(status), "the app failed");
  table.free(handle);
}

TEST_F(CallbackTableTest, FreeOfAnUnknownHandleIsReportedAndChangesNothing) {
  auto stream = std::make_shared<RecordingStream>();
  const uint64_t handle = handles.insert(stream);
  const uint64_t copy = table.clone(handle);
  EXPECT_NE(copy, handle);
  const size_t before = handles.size();
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  // Adding an even number keeps the handle odd, like those the map hands out, so only the lookup
  // can tell it is unknown.
  table.free(handle + 1000000);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("AiStreamCallback: missing handle"), std::string::npos);
  EXPECT_EQ(handles.size(), before);
  table.free(handle);
  table.free(copy);
  // The clone is an entry of its own, so both handles had to be freed and the count falls by two.
  EXPECT_EQ(handles.size(), before - 2);
}

TEST_F(CallbackTableTest, CloneOfAnUnknownHandleStopsTheProcess) {
  // The map hands out odd handles, so 2 matches no entry. Clone takes no status through which it
  // could answer an error. The death runs in a child process, and this one carries on.
  EXPECT_DEATH(table.clone(2), ::testing::HasSubstr("AiStreamCallback: missing handle 2 in clone"));
}

}  // namespace
}  // namespace wrenfold_core
