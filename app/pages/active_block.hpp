// The diagram or formula block under the editor's cursor, and the preview shown for it when the
// preview stands beside the editor.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wren::app {

struct ActiveBlock {
  std::string type;  // "mermaid", "math" or "inline-math", as the editor page reports it
  std::string content;
  bool operator==(const ActiveBlock&) const = default;
};

std::string activeBlockPreviewHtml(const std::optional<ActiveBlock>& block);

// Whether a rendered body holds something the active-block preview can show.
bool hasViewableElements(std::string_view html);

// What the preview shows of the rendered document: all of it when it stands alone; beside the
// editor, the block under the caret, once the document holds a block that preview can show.
std::string previewBody(const std::string& documentHtml, const std::optional<ActiveBlock>& block, bool previewOnly);

}  // namespace wren::app
