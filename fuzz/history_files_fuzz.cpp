// The history files other devices publish: the refs sidecar and the encryption marker (each
// read back as it is written) and the history pack, indexed into a scratch repository; the
// input's first byte chooses the file.
#include <git2.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "error.hpp"
#include "fuzz_check.hpp"
#include "git_service/encryption_marker.hpp"
#include "git_service/history_pack.hpp"
#include "git_service/refs_sidecar.hpp"

namespace {

using namespace wren;

std::string& scratch_dir() {
  static std::string dir;
  return dir;
}

// One bare repository per process, removed when it ends.
git_repository* scratch_repository() {
  static git_repository* repo = [] {
    git_libgit2_init();
    scratch_dir() = (std::filesystem::temp_directory_path() / "wren-history-fuzz-XXXXXX").string();
    if (mkdtemp(scratch_dir().data()) == nullptr) wren::fuzz::fail("no scratch directory");
    git_repository* made = nullptr;
    if (git_repository_init(&made, scratch_dir().c_str(), 1) != 0) wren::fuzz::fail("no scratch repository");
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(scratch_dir(), ignored);
    });
    return made;
  }();
  return repo;
}

void sidecar(std::string_view bytes) {
  using history_pack::RefsSidecar;
  wren::fuzz::check_round_trip<WrenError>(bytes, RefsSidecar::from_bytes,
                                          [](const RefsSidecar& s) { return s.to_bytes(); }, "refs sidecar round trip");
  try {
    const auto summary = history_pack::describe_device(bytes);
    wren::fuzz::check(summary.device_id == RefsSidecar::from_bytes(bytes).device_id, "device summary of the sidecar");
  } catch (const WrenError&) {
  }
}

void marker(std::string_view bytes) {
  wren::fuzz::check_round_trip<WrenError>(bytes, crypto::marker::marker_from_bytes, crypto::marker::marker_to_toml,
                                          "encryption marker round trip");
}

void pack(std::string_view bytes) {
  try {
    history_pack::absorb_pack(scratch_repository(), bytes);
  } catch (const WrenError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input = wren::fuzz::as_text(data, size);
  switch (wren::fuzz::take_seed(input, 1) % 3) {
    case 0: sidecar(input); break;
    case 1: marker(input); break;
    default: pack(input); break;
  }
  return 0;
}
