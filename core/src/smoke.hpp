// The launch self-test's material: a sample document that exercises every renderer of the
// preview, and one script expression per page that reports what rendered there.
#pragma once

#include <string>

namespace wren::smoke {

std::string smoke_document();
// Evaluates to a JSON object with the booleans `monaco` and `local_only`.
std::string smoke_editor_probe();
// Evaluates to a JSON object with the booleans `katex`, `prism`, `elixir`, `mermaid` and
// `local_only`, looking only inside the preview body.
std::string smoke_preview_probe();

}  // namespace wren::smoke
