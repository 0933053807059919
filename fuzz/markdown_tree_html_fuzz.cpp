// Renders arbitrary bytes both ways for every target and aborts when the HTML written from
// cmark's tree differs from the full parse's, or when the rendered HTML breaks the policy.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string_view>

#include "html_audit.hpp"
#include "markdown_pipeline_paths.hpp"

namespace {

using namespace wren::markdown_pipeline;

std::string without_nonce(const std::string& html) {
  static const std::regex nonce("wren-svg-[0-9a-f]{32}-");
  return std::regex_replace(html, nonce, "wren-svg-N-");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (auto target : {RenderTarget::Preview, RenderTarget::Export}) {
    const auto tree = render_markdown_by(SanitisePath::TreeOnly, text, target, nullptr, std::nullopt, true);
    if (!tree) continue;
    const auto full = render_markdown_by(SanitisePath::FullParse, text, target, nullptr, std::nullopt, true);
    if (without_nonce(tree->html) != without_nonce(full->html)) {
      std::fprintf(stderr, "tree:\n%s\nfull parse:\n%s\n", tree->html.c_str(), full->html.c_str());
      std::abort();
    }
  }
  const auto violations = wren::testing::pipeline_violations(text);
  if (!violations.empty()) {
    for (const auto& v : violations) std::fprintf(stderr, "policy violation: %s\n", v.c_str());
    std::abort();
  }
  return 0;
}
