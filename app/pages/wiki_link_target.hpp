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
inline constexpr std::string_view kControlRefused = "Invalid link: the note name contains control characters";

// Reads only whether files exist. Targets are decoded once; a control character, a hidden
// component or a ".." is refused; a candidate is joined to its folder as text, and one that exists
// but whose real path leaves that folder (a symbolic link out) is refused too.
WikiLinkAction resolveWikiLinkTarget(std::string_view target, const std::optional<std::string>& openFilePath,
                                     const std::optional<std::string>& workspaceRoot,
                                     std::vector<std::string> workspaceFiles);

// Whether something exists at `path` and its real path (links followed) lies inside the real path
// of `folder`.
bool realPathInside(const std::string& folder, const std::string& path);

// Whether the text holds a control character (NUL, line breaks, escapes…), which no note name
// may hold; bytes that are not UTF-8 are skipped.
bool hasControlCharacter(std::string_view text);

// The absolute paths of every file of a workspace tree, depth first in the tree's order.
std::vector<std::string> workspaceFilePaths(const std::optional<wrenfold_core::WorkspaceNode>& tree);

}  // namespace wren::app
