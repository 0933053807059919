// Turns the target of a clicked wiki link into what the window does with it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wrenfold_core/wrenfold_core.hpp"

namespace wren::app {

struct WikiLinkAction {
  enum class Kind { openHere, openExternally, createNote, refuse, none };
  Kind kind = Kind::none;
  // The absolute path (open here, open externally), the note name (create) or the message (refuse).
  std::string value;

  bool operator==(const WikiLinkAction&) const = default;
};

inline constexpr std::string_view kTraversalRefused = "Invalid link: path traversal is not permitted";

// Reads only whether files exist. Targets are decoded once; a hidden component or a ".." is
// refused; a candidate is joined to its folder as text and counts only while its real path stays
// inside that folder.
WikiLinkAction resolveWikiLinkTarget(std::string_view target, const std::optional<std::string>& openFilePath,
                                     const std::optional<std::string>& workspaceRoot,
                                     std::vector<std::string> workspaceFiles);

// The absolute paths of every file of a workspace tree, depth first in the tree's order.
std::vector<std::string> workspaceFilePaths(const std::optional<wrenfold_core::WorkspaceNode>& tree);

}  // namespace wren::app
