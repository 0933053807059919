// History encryption through the header: the two-step enabling, status, unlocking, locking
// and disabling as a front end calls them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ffi_driver.hpp"
#include "git_fixture.hpp"
#include "git_service/git_service.hpp"
#include "temp_dir.hpp"
#include "wrenfold_core.h"

namespace wren::testing {
namespace {
namespace fs = std::filesystem;

// Builds the wire form of a string by hand: a four-byte length, most significant byte first, then
// the bytes of the text. The 26 characters of "Recovery code is too short" get the prefix 00 00 00
// 1A.
std::string wire_string(const std::string& text) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((text.size() >> (8 * (3 - i))) & 0xff);
  return out + text;
}

TEST(FfiEncryption, EnableConfirmLockAndDisable) {
  set_global_git_config("");
  TempDir data;
  TempDir work;
  // Symbolic links are resolved once here, so the commit below and each later call name the
  // workspace by the same path.
  const fs::path root = fs::canonical(work.path());
  // The stream is a temporary that closes at the end of this statement, so the text is on disk
  // before the commit reads it.
  std::ofstream(root / "a.md") << "secret\n";
  // This commit, made before the core is opened on the same data directory, is the one version
  // that the preflight counts.
  git_service::GitService(data.path()).commit_file((root / "a.md").string(), "Auto-save");

  CallStatus status = fresh_status();
  uint64_t core = wrenfold_core_fn_constructor_wrencore_new(buffer_of(data.str()), &status);
  ASSERT_EQ(status.code, 0);
  // A method call gives up the reference it receives, so each call gets its own clone and the
  // constructor's reference stays valid until the final free.
  auto handle = [&] { return wrenfold_core_fn_clone_wrencore(core, &status); };
  auto status_bytes = [&] {
    return hex(take_bytes(wrenfold_core_fn_method_wrencore_encryption_status(handle(), buffer_of(root.string()), &status)));
  };

  // versions_to_reseal 1, already_pushed false.
  EXPECT_EQ(hex(take_bytes(wrenfold_core_fn_method_wrencore_encryption_preflight(handle(), buffer_of(root.string()),
                                                                                 &status))),
            "00 00 00 01 00");
  // Enabling only hands out the recovery code. The status stays "00 00" until the confirm call
  // returns that same code.
  std::string code = take_bytes(wrenfold_core_fn_method_wrencore_enable_encryption(handle(), buffer_of(root.string()), &status));
  ASSERT_EQ(status.code, 0);
  ASSERT_EQ(code.size(), 65u);
  EXPECT_EQ(status_bytes(), "00 00");  // nothing written yet

  wrenfold_core_fn_method_wrencore_confirm_encryption(handle(), buffer_of(root.string()), buffer_of(code), &status);
  ASSERT_EQ(status.code, 0) << take_error(status);
  const std::string key_id = crypto::MasterKey::from_recovery_code(code).key_id();
  // The second byte tells whether a key id follows: 00 ends the value, 01 is followed by the
  // length-prefixed id. The expected id is derived from the code directly, not through the header.
  EXPECT_EQ(status_bytes(), "01 01 " + hex(wire_string(key_id)));
  // The code names its key id, in any spelling the core reads; a malformed code is refused.
  std::string lowered = code;
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF.
  for (auto& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const std::string& spelling : {code, lowered}) {
    EXPECT_EQ(take_bytes(wrenfold_core_fn_method_wrencore_encryption_key_id(handle(), buffer_of(spelling), &status)),
              key_id);
    EXPECT_EQ(status.code, 0);
  }
  take_bytes(wrenfold_core_fn_method_wrencore_encryption_key_id(handle(), buffer_of("not a code"), &status));
  EXPECT_EQ(status.code, 1);
  // A declared error is a four-byte variant number, here 3, followed by its message. The explicit
  // length 4 keeps the leading zero bytes, which would otherwise end the literal at once.
  EXPECT_EQ(take_error(status), std::string("\0\0\0\3", 4) + wire_string("Recovery code is too short"));

  wrenfold_core_fn_method_wrencore_unlock_encryption(handle(), buffer_of("not a code"), &status);
  EXPECT_EQ(status.code, 1);
  EXPECT_EQ(take_error(status), std::string("\0\0\0\3", 4) + wire_string("Recovery code is too short"));
  wrenfold_core_fn_method_wrencore_lock_encryption(handle(), &status);
  EXPECT_EQ(status.code, 0);
  wrenfold_core_fn_method_wrencore_unlock_encryption(handle(), buffer_of(code), &status);
  EXPECT_EQ(status.code, 0);

  wrenfold_core_fn_method_wrencore_disable_encryption(handle(), buffer_of(root.string()), buffer_of(code), &status);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(status_bytes(), "00 00");
  wrenfold_core_fn_free_wrencore(core, &status);
  EXPECT_EQ(status.code, 0);
}

}  // namespace
}  // namespace wren::testing
