// A real core on a temporary data directory, reached through the C header as a front end
// reaches it, with the facade object behind the handle at hand to compute what a call must give.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "error.hpp"
#include "ffi/frame.hpp"
#include "ffi/handles.hpp"
#include "ffi/wire.hpp"
#include "ffi_driver.hpp"
#include "lib.hpp"
#include "temp_dir.hpp"
#include "wrenfold_core.h"
#include "wrenfold_core_codecs.hpp"

namespace wren::testing {

// The bytes `write` gives for `value`: what a lowered argument or result holds.
template <class T, class Write>
std::string wire(const T& value, Write write) {
  ffi::Writer w;
  write(w, value);
  return take_bytes(w.release());
}

// `value` in a core buffer, as an argument.
template <class T, class Write>
CoreBuffer lowered(const T& value, Write write) {
  return buffer_of(wire(value, write));
}

// A result's value, read with `read`; the buffer is released.
template <class T, class Read>
T lifted(CoreBuffer buffer, Read read) {
  ffi::ArgBuffer owned(buffer);
  return ffi::lift_buffer<T>(owned, read);
}

// An optional string argument.
inline CoreBuffer lowered_optional(const std::optional<std::string>& value) {
  return lowered(value, [](ffi::Writer& w, const std::optional<std::string>& v) {
    ffi::write_optional(w, v, ffi::write_string);
  });
}

class FfiCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core_ = wrenfold_core_fn_constructor_wrencore_new(buffer_of(data_.str()), &status_);
    ASSERT_EQ(status_.code, 0);
  }
  void TearDown() override {
    wrenfold_core_fn_free_wrencore(core_, &status_);
    EXPECT_EQ(status_.code, 0);
  }

  // A fresh clone of the core's handle, which the call consumes.
  uint64_t core() { return wrenfold_core_fn_clone_wrencore(core_, &status_); }
  const WrenCore& facade() const { return *ffi::block_of<WrenCore>(core_)->object; }

  // The bytes of a call's result; the call must have succeeded.
  std::string ok(CoreBuffer result) {
    EXPECT_EQ(status_.code, 0) << (status_.code != 0 ? hex(take_error(status_)) : "");
    return take_bytes(result);
  }
  // Checks that the last call succeeded (a call without a result).
  void expect_ok() {
    EXPECT_EQ(status_.code, 0) << (status_.code != 0 ? hex(take_error(status_)) : "");
  }
  // The written WrenError of a call that failed with a declared error.
  std::string declared_error() {
    EXPECT_EQ(status_.code, 1);
    return take_error(status_);
  }
  static std::string generic_error(const std::string& message) {
    return wire(WrenError::generic(message), ffi::codec::write_WrenError);
  }

  TempDir data_;
  CallStatus status_ = fresh_status();
  uint64_t core_ = 0;
};

}  // namespace wren::testing
