// The sync calls through the C header, as the bindings and the front end reach them.
#include <gtest/gtest.h>

#include "ffi/frame.hpp"
#include "ffi_driver.hpp"
#include "git_fixture.hpp"
#include "temp_dir.hpp"
#include "wrenfold_core.h"
#include "wrenfold_core_codecs.hpp"

namespace wren::testing {
namespace {

// Calls the exported C functions directly to check how the sync calls travel as bytes. Arguments
// are packed into CoreBuffers, and results come back as text, as raw bytes or through ffi::Reader.
// SetUp makes a core on a temporary data directory and TearDown frees it, while each method call
// in between gets a fresh clone from core(). All calls report into the shared status_, so a test
// has to look at it before the next call. No test needs a server.
class SyncEntryPointsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    isolate_git_config();
    core_ = wrenfold_core_fn_constructor_wrencore_new(buffer_of(data_.str()), &status_);
    ASSERT_EQ(status_.code, 0);
  }
  void TearDown() override { wrenfold_core_fn_free_wrencore(core_, &status_); }
  uint64_t core() { return wrenfold_core_fn_clone_wrencore(core_, &status_); }
  template <class Write>
  static CoreBuffer written(Write write) {
    // The callback fills the writer, and release hands its bytes over as the buffer that the next
    // call receives.
    ffi::Writer w;
    write(w);
    return w.release();
  }

  TempDir data_;
  TempDir workspace_;
  CallStatus status_ = fresh_status();
  uint64_t core_ = 0;
};

TEST_F(SyncEntryPointsTest, StatusLineAndPlan) {
  // Of these numbers only the 2 reaches the sentence expected below.
  const git_service::SyncStatus ahead{git_service::SyncState::Ahead, 2, 0, 17};
  CoreBuffer arg = written([&](ffi::Writer& w) { ffi::codec::write_SyncStatus(w, ahead); });
  EXPECT_EQ(take_bytes(wrenfold_core_fn_method_wrencore_describe_sync_status(core(), arg, &status_)),
            "2 changes to send");

  // AppBackgrounding (wire 2) with something unexported: publish at once.
  CoreBuffer trigger = written([](ffi::Writer& w) { ffi::write_i32(w, 2); });
  // The fields carry no names, so their order is the contract: 1000, a 0 byte with no value after
  // it, a 1 byte followed by 999, then two false flags.
  CoreBuffer conditions = written([](ffi::Writer& w) {
    ffi::write_i64(w, 1000);
    w.put_u8(0);
    w.put_u8(1);
    ffi::write_i64(w, 999);
    ffi::write_bool(w, false);
    ffi::write_bool(w, false);
  });
  std::string plan = take_bytes(wrenfold_core_fn_method_wrencore_plan_history_sync(core(), trigger, conditions, &status_));
  ASSERT_EQ(status_.code, 0);
  // Reads the plan in the order it was written; swapping two reads would shift every later field.
  auto lifted = [](std::string bytes) {
    ffi::Reader r(bytes);
    auto_sync::SyncPlan value;
    value.export_ = ffi::read_bool(r);
    value.import_ = ffi::read_bool(r);
    value.check_again_in = ffi::read_u64(r);
    value.reason = ffi::read_string(r);
    return value;
  };
  // Only the export flag is set and the wait is 0, so the plan publishes now and pulls nothing.
  EXPECT_EQ(lifted(plan), (auto_sync::SyncPlan{true, false, 0, "publishing this device's work"}));
}

TEST_F(SyncEntryPointsTest, RemoteSettingsAndTheirRefusal) {
  auto remote = [&] {
    std::string bytes = take_bytes(wrenfold_core_fn_method_wrencore_get_sync_remote(core(), buffer_of(workspace_.str()), &status_));
    EXPECT_EQ(status_.code, 0);
    ffi::Reader r(bytes);
    // The inner reader runs only when a value is present; otherwise the result is nullopt, as in
    // the first check below.
    return ffi::read_optional<git_service::SyncRemote>(r, [](ffi::Reader& item) {
      git_service::SyncRemote value;
      value.url = ffi::read_string(item);
      value.branch = ffi::read_string(item);
      value.username = ffi::read_string(item);
      return value;
    });
  };
  EXPECT_EQ(remote(), std::nullopt);
  wrenfold_core_fn_method_wrencore_set_sync_remote(core(), buffer_of(workspace_.str()), buffer_of("https://h/n.git"),
                                                   buffer_of("me"), &status_);
  ASSERT_EQ(status_.code, 0);
  // No branch was passed in, so "main" is the default that the setting fills in.
  EXPECT_EQ(remote(), (git_service::SyncRemote{"https://h/n.git", "main", "me"}));

  wrenfold_core_fn_method_wrencore_set_sync_remote(core(), buffer_of(workspace_.str()), buffer_of("http://example.org/x"),
                                                   buffer_of(""), &status_);
  EXPECT_NE(status_.code, 0);
  EXPECT_NE(take_error(status_).find("http:// sends your token in clear text"), std::string::npos);

  // No remote after clearing: fetch reports NoRemote (wire 5) and contacts nothing.
  wrenfold_core_fn_method_wrencore_clear_sync_remote(core(), buffer_of(workspace_.str()), &status_);
  std::string status = take_bytes(
      wrenfold_core_fn_method_wrencore_sync_fetch(core(), buffer_of(workspace_.str()), buffer_of("tok"), &status_));
  // The state leads as four bytes, highest first, and the nine bytes after it are all zero.
  EXPECT_EQ(hex(status), "00 00 00 05 00 00 00 00 00 00 00 00 00");
}

TEST_F(SyncEntryPointsTest, ConfigureTlsReportsABundleThatDoesNotLoad) {
  wrenfold_core_fn_method_wrencore_configure_tls(core(), buffer_of((workspace_.path() / "missing.pem").string()), &status_);
  EXPECT_NE(status_.code, 0);
  // Only the fixed start of the message is compared, so the reason that follows it may vary.
  EXPECT_NE(take_error(status_).find("Failed to configure TLS CA bundle: "), std::string::npos);
}

}  // namespace
}  // namespace wren::testing
