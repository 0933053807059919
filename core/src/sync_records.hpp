// What the front end shows about folder and remote sync: which actions to offer, and the
// status line and banner of a sync's outcome.
#pragma once

#include <optional>
#include <string>

namespace wren::sync {

struct SyncAffordances {
  bool folder = false;      // offer a manual folder exchange
  bool git_remote = false;  // offer a git-remote sync
  bool set_up = false;      // offer a link into settings instead of an action

  bool operator==(const SyncAffordances&) const = default;
};

struct SyncOutcomeText {
  std::optional<std::string> status_line;
  std::optional<std::string> banner;

  bool operator==(const SyncOutcomeText&) const = default;
};

}  // namespace wren::sync
