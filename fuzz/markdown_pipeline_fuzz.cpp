// Renders arbitrary bytes through the pipeline for every target and aborts when the sanitised
// HTML, parsed again, holds anything outside the allow-lists.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "html_audit.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto violations = wren::testing::pipeline_violations(text);
  if (!violations.empty()) {
    for (const auto& v : violations) std::fprintf(stderr, "policy violation: %s\n", v.c_str());
    std::abort();
  }
  return 0;
}
