// Theme share strings: a string that reads as a theme writes back to one that reads as the same
// theme, and every theme writes a string of its own (any text may be a hand-edited colour).
#include <cstdint>

#include "error.hpp"
#include "fuzz_check.hpp"
#include "theme_engine.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace wren;
  const std::string_view text = wren::fuzz::as_text(data, size);
  auto read = [](std::string_view t) { return theme::theme_from_share_string(t, "Shared"); };
  wren::fuzz::check_round_trip<WrenError>(text, read, theme::theme_to_share_string, "theme share string round trip");
  return 0;
}
