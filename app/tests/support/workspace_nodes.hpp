// Workspace trees written by hand for tests: every path lies under "/w".
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "wrenfold_core/wrenfold_core.hpp"

namespace wren::app::testing {

inline wrenfold_core::WorkspaceNode file(const std::string& path) {
  return {path.substr(path.rfind('/') + 1), "/w/" + path, path, false, {}};
}

// The folder at `path` ("" for the root, "/w").
inline wrenfold_core::WorkspaceNode folder(const std::string& path, std::vector<wrenfold_core::WorkspaceNode> children) {
  const auto slash = path.rfind('/');
  return {slash == std::string::npos ? path : path.substr(slash + 1), path.empty() ? "/w" : "/w/" + path, path, true,
          std::move(children)};
}

// a/ (b/ (c.md), a.md), top.md
inline wrenfold_core::WorkspaceNode sampleTree() {
  return folder("", {folder("a", {folder("a/b", {file("a/b/c.md")}), file("a/a.md")}), file("top.md")});
}

}  // namespace wren::app::testing
