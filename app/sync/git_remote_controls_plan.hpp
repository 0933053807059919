// What the git remote form shows for its model: the token field's prompt, which buttons can be
// pressed, the status line with its icon, the last result (an error, or a success with how many
// notes the last pull updated) and whether the remote can be disconnected.
#pragma once

#include <optional>
#include <string>

#include "sync/sync_model.hpp"

namespace wren::app {

struct GitRemoteControlsPlan {
  struct StatusLine {
    std::string text, icon;
    bool operator==(const StatusLine&) const = default;
  };
  std::string tokenPrompt;
  bool canSave = false, canTest = false, busy = false;
  std::optional<StatusLine> status;
  std::optional<std::string> error, success, pullSummary;
  bool canDisconnect = false;
  bool operator==(const GitRemoteControlsPlan&) const = default;
};

GitRemoteControlsPlan planGitRemoteControls(const SyncModel& model);

}  // namespace wren::app
