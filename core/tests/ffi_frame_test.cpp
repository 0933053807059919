// The failure barrier and argument lifting of the real call frame: nothing crosses into the
// caller, and every failure comes back with its code, its text and the zero result.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "error.hpp"
#include "ffi_driver.hpp"
#include "wrenfold_core.h"

namespace wren::testing {
namespace {

// Runs bodies that throw through the frame and checks what comes out. Code 1 is kept for a
// WrenError from an operation that declares errors; anything else thrown gives code 2.
TEST(FrameTest, EveryFailureStaysInsideTheBarrier) {
  struct Case {
    std::function<CoreBuffer()> body;
    bool fallible;
    int8_t code;
    // For code 2 these are the bare bytes of the text, without a length. For code 1 they are the
    // lowered error.
    std::string payload;
  };
  // The generic error "x" takes nine bytes: variant 3 in four, the length 1 in four, then the
  // letter. Variant 6 carries no text and ends after its four bytes.
  const std::vector<Case> cases = {
      {[]() -> CoreBuffer { throw std::runtime_error("disk on fire"); }, true, 2, "disk on fire"},
      {[]() -> CoreBuffer { throw 42; }, true, 2, "Unknown panic!"},
      {[]() -> CoreBuffer { throw WrenError::generic("x"); }, true, 1,
       std::string("\0\0\0\3\0\0\0\1x", 9)},
      {[]() -> CoreBuffer { throw WrenError::nothing_to_merge(); }, true, 1,
       std::string("\0\0\0\6", 4)},
      // An operation that declares no error has none to report: its WrenError is unexpected.
      {[]() -> CoreBuffer { throw WrenError::generic("x"); }, false, 2, WrenError::generic("x").display()},
  };
  for (const auto& c : cases) {
    CallStatus status = fresh_status();
    CoreBuffer result = run_in_frame(&status, c.fallible, c.body);
    EXPECT_EQ(result.data, nullptr);
    EXPECT_EQ(result.len, 0u);
    EXPECT_EQ(status.code, c.code);
    // Both sides are compared as hex so that the zero bytes stay visible when a check fails.
    EXPECT_EQ(hex(take_error(status)), hex(c.payload));
  }
}

TEST(FrameTest, SuccessLeavesTheStatusUntouched) {
  CallStatus status = fresh_status();
  std::string bytes = take_bytes(run_in_frame(&status, true, [] { return buffer_of("ok"); }));
  EXPECT_EQ(bytes, "ok");
  EXPECT_EQ(status.code, 0);
  // No error buffer is allocated on success, so the caller has nothing to release.
  EXPECT_EQ(status.error_buf.data, nullptr);
}

TEST(FrameTest, TheFirstArgumentThatFailsToLiftIsNamed) {
  struct Case {
    std::function<void(CallStatus*)> call;
    std::string message;
  };
  const std::vector<Case> cases = {
      {[](CallStatus* s) { wrenfold_core_fn_func_graph_layout_next_alpha(0.5, 2, 0, s); },
       "Failed to convert arg 'is_first_population':\nunexpected byte for Boolean"},
      {[](CallStatus* s) {
         // C3 opens a two-byte UTF-8 sequence and the text ends there, so the message says
         // "incomplete" and gives index 0.
         wrenfold_core_fn_func_svg_paste_block(buffer_of("\xC3"), 2, s);
       },
       "Failed to convert arg 'text':\nincomplete utf-8 byte sequence from index 0"},
      {[](CallStatus* s) {
         // The optional's tag may only be 0 or 1, so 5 is refused. The first argument lifts
         // without complaint, and the message therefore names the second.
         wrenfold_core_fn_func_timeline_unsaved_base(buffer_of(std::string("\0\0\0\0", 4)),
                                                     buffer_of("\x05"), s);
       },
       "Failed to convert arg 'file_path':\nunexpected tag byte for Option"},
      {[](CallStatus* s) {
         // The first zero byte is a complete absent optional. The second is left over, which gives
         // the count of 1 in the message.
         wrenfold_core_fn_func_graph_layout_default_params(1, 2, 3, buffer_of(std::string("\0\0", 2)), s);
       },
       "Failed to convert arg 'dragged_node_id':\njunk data left in buffer after lifting (count: 1)"},
  };
  for (const auto& c : cases) {
    CallStatus status = fresh_status();
    c.call(&status);
    EXPECT_EQ(status.code, 2);
    EXPECT_EQ(take_error(status), c.message);
  }
}

}  // namespace
}  // namespace wren::testing
