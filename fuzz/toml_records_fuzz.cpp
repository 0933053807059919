// The TOML reader and our ordered writer, over every record kept as TOML: what reads as a
// record writes back to a text that reads as the same record, byte for byte the same again.
#include <cstdint>

#include "error.hpp"
#include "fuzz_check.hpp"
#include "git_service/encryption_marker.hpp"
#include "git_service/refs_sidecar.hpp"
#include "theme.hpp"
#include "toml_form.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace wren;
  using toml_form::ReadError;
  using wren::fuzz::check_round_trip;
  const std::string_view text = wren::fuzz::as_text(data, size);
  check_round_trip<ReadError>(text, theme::tokens_from_toml, theme::tokens_to_toml, "theme TOML round trip");
  check_round_trip<ReadError>(text, history_pack::refs_sidecar_from_toml, history_pack::refs_sidecar_to_toml,
                              "refs sidecar TOML round trip");
  check_round_trip<ReadError>(text, crypto::marker::marker_from_toml, crypto::marker::marker_to_toml,
                              "encryption marker TOML round trip");
  return 0;
}
