// What the front end shows about folder and remote sync: which actions to offer, and the
// status line and banner of a sync's outcome.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace wren::sync {

struct SyncAffordances {
  bool folder = false;      // offer a manual folder exchange
  bool git_remote = false;  // offer a git-remote sync
  bool set_up = false;      // offer a link into settings instead of an action

  bool operator==(const SyncAffordances&) const = default;
};

// What one exchange with the sync folder achieved, as facts.
struct SyncOutcome {
  std::vector<std::string> imported_devices;  // devices whose history changed something here
  bool exported = false;
  bool user_initiated = false;  // decides where the report may appear, never what it says

  bool operator==(const SyncOutcome&) const = default;
};

struct SyncOutcomeText {
  std::optional<std::string> status_line;
  std::optional<std::string> banner;

  bool operator==(const SyncOutcomeText&) const = default;
};

}  // namespace wren::sync
