// The devices a home's timelines name, for the two-homes tests: none for a version this device
// made, the other device's label for one it made.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "wrenfold_core/wrenfold_core.hpp"

namespace wren::app::testing {

using DevicesNamed = std::set<std::optional<std::string>>;

inline DevicesNamed fileTimelineDevices(wrenfold_core::DocumentSession& session, const std::string& path) {
  session.openFile(path);
  DevicesNamed named;
  for (const auto& commit : session.getGitHistory().commits) named.insert(commit.deviceLabel);
  return named;
}

inline DevicesNamed workspaceTimelineDevices(wrenfold_core::WrenCoreProtocol& core, const std::string& root) {
  DevicesNamed named;
  for (const auto& commit : core.getWorkspaceHistory(root).commits) named.insert(commit.deviceLabel);
  return named;
}

}  // namespace wren::app::testing
