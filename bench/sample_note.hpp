// A note that exercises every part of the Markdown pipeline: front matter, headings, inline
// markup, wiki links, math, lists, task items, quotes, tables, code, Mermaid and SVG blocks.
#pragma once

#include <cstddef>
#include <string>

namespace wren::bench {

// Sections repeated until the note holds at least `bytes` bytes.
inline std::string sample_note(size_t bytes) {
  std::string note = "---\ntitle: Field notes\ntags: [bench, notes]\n---\n";
  for (int i = 0; note.size() < bytes; ++i) {
    const auto n = std::to_string(i);
    note += "# Section " + n + "\n\n";
    note += "Some *emphasis*, **strong** text, ~~struck~~ words and a [link](https://example.com/" + n +
            ") to [[Note " + n + "|the note]] and [[Other]]. Inline math $x_" + n + "^2 + y$ and \\(a+b\\).\n\n";
    note += "- item one with `code " + n + "`\n- item two\n  - nested item\n- [x] done\n- [ ] open\n\n";
    note += "1. first\n2. second\n\n> A quote with $$E = mc^2$$ inside.\n\n";
    note += "| Name | Value | Note |\n|:-----|------:|:----:|\n| a" + n + " | " + n + " | x |\n| b | 2 | y |\n\n";
    note += "```rust\nfn main() {\n    let v = vec![1, 2, 3];\n    println!(\"{:?} $not math$\", v);\n}\n```\n\n";
    note += "$$\n\\int_0^1 f(x)\\,dx\n$$\n\n";
    if (i % 20 == 0) note += "```mermaid\ngraph TD; A-->B;\n```\n\n```svg\n<svg><title>Box</title><rect/></svg>\n```\n\n";
  }
  return note;
}

}  // namespace wren::bench
