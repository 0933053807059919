/*
 * Pins the sample Markdown document and two JavaScript probes to exact literals. The preview probe
 * looks for one rendered result per formula or fence in the document (KaTeX, Rust, Elixir,
 * Mermaid), so those two texts have to change together.
 */
#include "smoke.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace wren::smoke {
namespace {

TEST(Smoke, TheTextsByteForByte) {
  EXPECT_EQ(smoke_document(),
            "# Wrenfold smoke test\n\n$$ E = mc^2 $$\n\n```rust\nfn main() { println!(\"hello\"); }\n```\n\n"
            "```elixir\ndefmodule Smoke do\nend\n```\n\n```mermaid\ngraph TD\n  A --> B\n```\n");
  const std::string document = smoke_document();
  // Size and newline count are fixed apart from the literal, so an edit to the literal alone fails
  // here.
  EXPECT_EQ(document.size(), 157u);
  EXPECT_EQ(std::count(document.begin(), document.end(), '\n'), 17);

  const std::string local_only =
      "local_only: !performance.getEntriesByType('resource').some(function (e) { return /^https?:/i.test(e.name); })";
  EXPECT_EQ(smoke_editor_probe(),
            "JSON.stringify({monaco: typeof window.monaco === 'object' && !!window.editor," + local_only + "})");
  // With single quotes only, the probe fits unescaped inside a double-quoted string.
  EXPECT_EQ(smoke_editor_probe().find('"'), std::string::npos);
  EXPECT_EQ(smoke_preview_probe(),
            "JSON.stringify({katex: !!document.querySelector('#wren-content .katex'),"
            "prism: !!document.querySelector('#wren-content code.language-rust .token'),"
            "elixir: !!document.querySelector('#wren-content code.language-elixir .token'),"
            "mermaid: !!document.querySelector('#wren-content div.mermaid svg')," +
                local_only + "})");
  EXPECT_EQ(smoke_preview_probe(), smoke_preview_probe());
}

}  // namespace
}  // namespace wren::smoke
