// Object handles: one counted reference per handle, the receiver's reference given up on every
// path, and objects that outlive their last handle while a call on them runs.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "ffi/handles.hpp"
#include "ffi_driver.hpp"
#include "highlight/highlight_session.hpp"
#include "lib.hpp"
#include "temp_dir.hpp"
#include "theme_engine.hpp"
#include "wrenfold_core.h"
#include "wrenfold_core_codecs.hpp"

namespace wren::testing {
namespace {

using ffi::handle_strong_count;

// Holds one counted reference to a core and one to a session. Tests pass clones to their calls, so
// after each call the count of session_ should be back at 1, and TearDown gives up the two
// originals.
class HandlesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core_ = wrenfold_core_fn_constructor_wrencore_new(buffer_of(dir_.str()), &status_);
    ASSERT_EQ(status_.code, 0);
    session_ = wrenfold_core_fn_method_wrencore_new_session(wrenfold_core_fn_clone_wrencore(core_, &status_),
                                                            &status_);
    ASSERT_NE(session_, 0u);
  }
  void TearDown() override {
    // The handle is 0 when a test has already freed the session itself, and it must not be freed a
    // second time.
    if (session_ != 0) wrenfold_core_fn_free_documentsession(session_, &status_);
    wrenfold_core_fn_free_wrencore(core_, &status_);
    EXPECT_EQ(status_.code, 0);
  }

  // Reaches behind the handle to the shared object. The returned pointer is one more owner, so a
  // test that wants to see the session destroyed keeps only a weak pointer to it.
  std::shared_ptr<session::DocumentSession> session_object() {
    return ffi::block_of<session::DocumentSession>(session_)->object;
  }

  // Declared first and so destroyed last: the data directory outlasts the other members, and
  // TearDown has freed the core by then.
  TempDir dir_;
  CallStatus status_ = fresh_status();
  uint64_t core_ = 0;
  uint64_t session_ = 0;
};

// A clone returns the same handle value and only raises the count. Here 1 plus two clones makes 3,
// two frees bring it back to 1 with the object still alive, and the third free destroys it.
TEST_F(HandlesTest, ClonesShareOneValueAndTheLastFreeDestroys) {
  std::weak_ptr<session::DocumentSession> watched = session_object();
  EXPECT_EQ(wrenfold_core_fn_clone_documentsession(session_, &status_), session_);
  EXPECT_EQ(wrenfold_core_fn_clone_documentsession(session_, &status_), session_);
  EXPECT_EQ(handle_strong_count(session_), 3u);
  wrenfold_core_fn_free_documentsession(session_, &status_);
  wrenfold_core_fn_free_documentsession(session_, &status_);
  EXPECT_EQ(handle_strong_count(session_), 1u);
  EXPECT_FALSE(watched.expired());
  // The exchange clears session_ before the free, which keeps TearDown from giving up the same
  // reference again.
  wrenfold_core_fn_free_documentsession(std::exchange(session_, 0), &status_);
  EXPECT_EQ(status_.code, 0);
  EXPECT_TRUE(watched.expired());
}

TEST_F(HandlesTest, AFailedLiftStillReleasesTheReceiver) {
  // FF can never occur in UTF-8, so the path fails to lift. The clone had raised the count to 2,
  // and the 1 checked below shows that the failed call still gave its reference up.
  wrenfold_core_fn_method_documentsession_open_file(wrenfold_core_fn_clone_documentsession(session_, &status_),
                                                    buffer_of("\xFF.md"), &status_);
  EXPECT_EQ(take_error(status_), "Failed to convert arg 'path':\ninvalid utf-8 sequence of 1 bytes from index 0");
  EXPECT_EQ(handle_strong_count(session_), 1u);

  // An object argument passed with a failing call is given up too.
  wrenfold_core_fn_method_wrencore_claim_document(wrenfold_core_fn_clone_wrencore(core_, &status_),
                                                  buffer_of("\xC3"),
                                                  wrenfold_core_fn_clone_documentsession(session_, &status_),
                                                  &status_);
  // The bad text sits between the two handles in the argument list. Both must be released all the
  // same, so both counts are checked.
  EXPECT_EQ(status_.code, 2);
  take_error(status_);
  EXPECT_EQ(handle_strong_count(session_), 1u);
  EXPECT_EQ(handle_strong_count(core_), 1u);
}

TEST_F(HandlesTest, ANullHandleIsAnUnexpectedFailure) {
  // A method on the null handle fails and returns the zero result, while cloning it just returns 0
  // and reports no error.
  EXPECT_EQ(wrenfold_core_fn_method_documentsession_id(0, &status_), 0u);
  EXPECT_EQ(take_error(status_), "null object handle");
  EXPECT_EQ(wrenfold_core_fn_clone_documentsession(0, &status_), 0u);
  EXPECT_EQ(status_.code, 0);
}

TEST_F(HandlesTest, CancelReturnsWhileAnotherThreadHoldsTheSessionLock) {
  // Keeps its own owner of the session, so that both the holder thread and the final look at the
  // flag have a live object.
  auto session = session_object();
  std::promise<void> locked, release;
  std::thread holder([&] {
    // The lock is held until the main thread sets release. The locked promise makes sure that
    // cancel does not start before the lock is really taken.
    auto held = session->document.lock();
    locked.set_value();
    release.get_future().wait();
  });
  locked.get_future().wait();
  // The async policy forces a thread of its own; a deferred task would not run until get is
  // called. The task also uses its own status, since status_ belongs to the main thread.
  auto cancel = std::async(std::launch::async, [&] {
    CallStatus status = fresh_status();
    wrenfold_core_fn_method_documentsession_cancel_assistant_stream(
        wrenfold_core_fn_clone_documentsession(session_, &status), &status);
    return status.code;
  });
  // The outcome is stored and asserted only after the join. Leaving the test here would destroy a
  // joinable thread, which terminates the program, and a cancel call that does wait for the lock
  // could never finish.
  const bool returned = cancel.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  release.set_value();
  holder.join();
  ASSERT_TRUE(returned);
  EXPECT_EQ(cancel.get(), 0);
  EXPECT_TRUE(session->cancel_flag->load());
}

TEST_F(HandlesTest, APoisonedSessionFailsItsOwnCallsOnly) {
  // The exception leaves the block while the lock is held, and that poisons it. The handler
  // swallows the exception, so only the state of the lock remains for the calls below.
  try {
    auto held = session_object()->document.lock();
    throw std::runtime_error("failure while the lock is held");
  } catch (const std::runtime_error&) {
  }
  CoreBuffer state = wrenfold_core_fn_method_documentsession_get_document_state(
      wrenfold_core_fn_clone_documentsession(session_, &status_), &status_);
  EXPECT_EQ(state.data, nullptr);
  EXPECT_EQ(take_error(status_), "lock poisoned by an earlier failure");
  EXPECT_EQ(handle_strong_count(session_), 1u);

  // A second session of the same core still answers, so the poison stays with the one lock and
  // does not spread through the core.
  uint64_t other = wrenfold_core_fn_method_wrencore_new_session(wrenfold_core_fn_clone_wrencore(core_, &status_),
                                                                &status_);
  take_bytes(wrenfold_core_fn_method_documentsession_get_document_state(
      wrenfold_core_fn_clone_documentsession(other, &status_), &status_));
  EXPECT_EQ(status_.code, 0);
  wrenfold_core_fn_free_documentsession(other, &status_);
}

TEST(HighlightHandlesTest, AFreedSessionLivesToTheEndOfARunningCall) {
  CallStatus status = fresh_status();
  auto theme = ffi::lower_value(theme::ThemeEngine::resolve(preferences::AppTheme::light()),
                                ffi::codec::write_ThemeTokens);
  uint64_t handle = wrenfold_core_fn_constructor_highlightsession_new(theme, &status);
  ASSERT_EQ(status.code, 0);
  // A weak pointer watches the object without keeping it alive.
  std::weak_ptr<highlight::HighlightSession> watched =
      ffi::block_of<highlight::HighlightSession>(handle)->object;

  std::string text;
  for (int i = 0; i < 15000; ++i) text += "Some *emphasis*, `code` and a [link](https://example.com)\n";
  // The small budget is set before the long text arrives, which leaves work for the later
  // continue_highlight call. That call has to last long enough to still be running when the handle
  // is freed.
  wrenfold_core_fn_method_highlightsession_set_line_budget(
      wrenfold_core_fn_clone_highlightsession(handle, &status), 10, &status);
  take_bytes(wrenfold_core_fn_method_highlightsession_set_text(
      wrenfold_core_fn_clone_highlightsession(handle, &status), buffer_of(text), &status));

  std::promise<void> started;
  std::string update;
  // The clone is made in the capture, on the main thread and before the worker starts. Made inside
  // the worker, it could come after the free and use a handle that no longer exists.
  std::thread worker([&, call = wrenfold_core_fn_clone_highlightsession(handle, &status)] {
    CallStatus own = fresh_status();
    started.set_value();
    update = take_bytes(wrenfold_core_fn_method_highlightsession_continue_highlight(call, 15000, &own));
  });
  started.get_future().wait();
  // The promise only shows that the thread has started, so the pause gives it time to enter the
  // call.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  wrenfold_core_fn_free_highlightsession(handle, &status);
  EXPECT_EQ(status.code, 0);
  // Sampled before the join, while the worker's clone is the last reference. Once the call ends
  // that reference is gone too, and the pointer must have expired.
  const bool alive_after_free = !watched.expired();
  worker.join();
  EXPECT_TRUE(alive_after_free);
  EXPECT_TRUE(watched.expired());
  EXPECT_GT(update.size(), 15000u);
}

TEST(HighlightHandlesTest, AThemeThatDoesNotDecodeGivesTheNullHandle) {
  CallStatus status = fresh_status();
  // The first read of the theme needs four bytes and finds two, hence "2 < 4" in the message. The
  // constructor returns 0, so there is no handle to free.
  EXPECT_EQ(wrenfold_core_fn_constructor_highlightsession_new(buffer_of(std::string(2, '\0')), &status), 0u);
  EXPECT_EQ(take_error(status), "Failed to convert arg 'theme':\nnot enough bytes remaining in buffer (2 < 4)");
}

}  // namespace
}  // namespace wren::testing
