/*
 * Hands out fixed strings: a Markdown sample and two JavaScript expressions that report on a page
 * as JSON. The sample holds a formula, Rust and Elixir code and a diagram, the very things the
 * preview expression looks for, so the two must change together.
 */
#include "smoke.hpp"

#include <string_view>

namespace wren::smoke {
namespace {

// The heading keeps the product's name as the test has always shown it.
constexpr std::string_view document =
    "# Wrenfold smoke test\n"
    "\n"
    "$$ E = mc^2 $$\n"
    "\n"
    "```rust\n"
    "fn main() { println!(\"hello\"); }\n"
    "```\n"
    "\n"
    "```elixir\n"
    "defmodule Smoke do\n"
    "end\n"
    "```\n"
    "\n"
    "```mermaid\n"
    "graph TD\n"
    "  A --> B\n"
    "```\n";

// A macro, because literals can only be joined at compile time when both are literals. It yields
// true when no loaded resource has an http or https address.
#define WREN_LOCAL_ONLY \
  "local_only: !performance.getEntriesByType('resource').some(function (e) { return /^https?:/i.test(e.name); })"

constexpr std::string_view editor_probe =
    "JSON.stringify({monaco: typeof window.monaco === 'object' && !!window.editor," WREN_LOCAL_ONLY "})";

constexpr std::string_view preview_probe =
    "JSON.stringify({katex: !!document.querySelector('#wren-content .katex'),"
    "prism: !!document.querySelector('#wren-content code.language-rust .token'),"
    "elixir: !!document.querySelector('#wren-content code.language-elixir .token'),"
    "mermaid: !!document.querySelector('#wren-content div.mermaid svg'),"
    WREN_LOCAL_ONLY "})";

#undef WREN_LOCAL_ONLY

}  // namespace

std::string smoke_document() { return std::string(document); }
std::string smoke_editor_probe() { return std::string(editor_probe); }
std::string smoke_preview_probe() { return std::string(preview_probe); }

}  // namespace wren::smoke
