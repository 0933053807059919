// The callback interface as the front end sees it: a registered table, calls from a request's
// own thread with the exact argument bytes, one free per object, and front-end failures that
// unwind the calling thread. The table slot is process-wide, so the unregistered case runs first.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <thread>

#include "ffi_driver.hpp"
#include "wrenfold_core.h"

namespace wren::testing {
namespace {

// What the front end saw, per table.
struct Recorded {
  // Guards every field below, including the answers: tests set them on one thread and the
  // callbacks read them on another.
  std::mutex mutex;
  std::vector<std::string> calls;  // "on_token <hex>", ...
  std::map<uint64_t, int> frees;
  std::vector<std::thread::id> threads;
  // Written into the status of each callback. With 0 the call succeeds; any other code also sends
  // answer_reason as the error buffer.
  int8_t answer_code = 0;
  std::string answer_reason;
};

// The record is a template argument, so each Recorded gets its own set of functions and its own
// table, and the functions find their record without being passed it.
template <Recorded& R>
struct FrontEnd {
  static void record(std::string call, CoreBuffer argument, CallStatus* status) {
    std::lock_guard lock(R.mutex);
    // A buffer that is null and empty stands for no argument and adds nothing, so on_complete is
    // recorded by its bare name.
    if (argument.data != nullptr || argument.len != 0) call += " " + hex(take_bytes(argument));
    R.calls.push_back(std::move(call));
    R.threads.push_back(std::this_thread::get_id());
    status->code = R.answer_code;
    if (R.answer_code != 0) status->error_buf = buffer_of(R.answer_reason);
  }
  static void free(uint64_t handle) {
    std::lock_guard lock(R.mutex);
    ++R.frees[handle];
  }
  static uint64_t clone(uint64_t handle) { return handle; }
  static void on_token(uint64_t, CoreBuffer token, void*, CallStatus* status) { record("on_token", token, status); }
  static void on_document_edited(uint64_t, CoreBuffer text, void*, CallStatus* status) {
    record("on_document_edited", text, status);
  }
  static void on_complete(uint64_t, void*, CallStatus* status) { record("on_complete", {0, 0, nullptr}, status); }
  static void on_error(uint64_t, CoreBuffer error, void*, CallStatus* status) { record("on_error", error, status); }

  static constexpr AiStreamCallbackVTable table{free, clone, on_token, on_document_edited, on_complete, on_error};
};

// These need static storage to be template arguments. They also keep their contents from test to
// test, so each test uses handle numbers of its own, such as 11 or 21.
Recorded first_end, second_end;

TEST(CallbackTest, WithoutATableACallFailsAndAReleaseIsDropped) {
  auto failure = drive_callback(1, [](ai::AiStreamCallback& cb) { cb.on_complete(); });
  ASSERT_TRUE(failure);
  EXPECT_NE(failure->find("foreign callback pointer has not been set"), std::string::npos);
  end_call_without_adopting(2);  // logged and dropped, nothing else happens
}

TEST(CallbackTest, CallsArriveFromTheRequestThreadWithTheirExactBytes) {
  wrenfold_core_fn_init_callback_vtable_aistreamcallback(&FrontEnd<first_end>::table);
  auto failure = drive_callback(11, [](ai::AiStreamCallback& cb) {
    cb.on_token("h\xC3\xA9");
    cb.on_error({ai::AiErrorKind::RateLimited, ""});
    cb.on_complete();
  });
  EXPECT_FALSE(failure);
  std::lock_guard lock(first_end.mutex);
  // The token is its plain UTF-8 bytes with no length before them. The error is encoded: 00 00 00
  // 02 is the case RateLimited, and the next four zero bytes are the length of its empty message.
  EXPECT_EQ(first_end.calls, (std::vector<std::string>{"on_token 68 C3 A9", "on_error 00 00 00 02 00 00 00 00",
                                                       "on_complete"}));
  for (auto id : first_end.threads) EXPECT_NE(id, std::this_thread::get_id());
  EXPECT_EQ(first_end.frees[11], 1);
}

TEST(CallbackTest, EveryObjectIsFreedExactlyOnce) {
  wrenfold_core_fn_init_callback_vtable_aistreamcallback(&FrontEnd<first_end>::table);
  // An object that is never called is freed too, as is one whose call ends before adopting it.
  EXPECT_FALSE(drive_callback(12, [](ai::AiStreamCallback&) {}));
  end_call_without_adopting(13);
  std::lock_guard lock(first_end.mutex);
  EXPECT_EQ(first_end.frees[12], 1);
  EXPECT_EQ(first_end.frees[13], 1);
}

TEST(CallbackTest, AFrontEndFailureUnwindsTheCallingThread) {
  wrenfold_core_fn_init_callback_vtable_aistreamcallback(&FrontEnd<first_end>::table);
  {
    // The lock must end with this block: record() takes the same mutex on the request's thread,
    // and holding it through drive_callback would deadlock.
    std::lock_guard lock(first_end.mutex);
    first_end.answer_code = 2;
    first_end.answer_reason = "window \"closed\"";
  }
  bool after_call = false;
  auto failure = drive_callback(14, [&](ai::AiStreamCallback& cb) {
    cb.on_token("x");
    after_call = true;
  });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->rfind("Callback interface failure: ", 0), 0u);
  // The reason is put in the message quoted and escaped: window "closed" becomes "window
  // \"closed\"".
  EXPECT_NE(failure->find("\"window \\\"closed\\\"\""), std::string::npos) << *failure;
  EXPECT_FALSE(after_call);

  {
    std::lock_guard lock(first_end.mutex);
    first_end.answer_code = 1;
  }
  // Code 1 gives a fixed message, in which the reason does not appear.
  failure = drive_callback(15, [](ai::AiStreamCallback& cb) { cb.on_complete(); });
  EXPECT_EQ(failure, "Callback interface method returned unexpected error");
  std::lock_guard lock(first_end.mutex);
  // first_end is shared with the other tests, so it goes back to answering success.
  first_end.answer_code = 0;
  EXPECT_EQ(first_end.frees[14], 1);  // the object dropped while unwinding is still freed
  EXPECT_EQ(first_end.frees[15], 1);
}

TEST(CallbackTest, ASecondRegistrationReplacesTheFirst) {
  wrenfold_core_fn_init_callback_vtable_aistreamcallback(&FrontEnd<first_end>::table);
  wrenfold_core_fn_init_callback_vtable_aistreamcallback(&FrontEnd<second_end>::table);
  size_t first_calls = 0;
  {
    std::lock_guard lock(first_end.mutex);
    // first_end still holds calls of earlier tests, so the check is that the number has not grown.
    first_calls = first_end.calls.size();
  }
  EXPECT_FALSE(drive_callback(21, [](ai::AiStreamCallback& cb) { cb.on_document_edited("new"); }));
  std::lock_guard lock_second(second_end.mutex);
  EXPECT_EQ(second_end.calls, std::vector<std::string>{"on_document_edited 6E 65 77"});
  EXPECT_EQ(second_end.frees[21], 1);
  std::lock_guard lock_first(first_end.mutex);
  EXPECT_EQ(first_end.calls.size(), first_calls);
  EXPECT_EQ(first_end.frees.count(21), 0u);
}

}  // namespace
}  // namespace wren::testing
