// Versions of a note that a synced-folder provider found in conflict are kept as ordinary files
// beside it, "<stem> (from <computer>).<ext>", then " 2", " 3"…, created exclusively so no file
// is ever replaced.
#pragma once

#include <string>
#include <vector>

namespace wren::app {

// The computer's name as it may appear inside a file name: no separators, control characters or
// leading dots, at most 64 bytes; "another device" when nothing is left.
std::string cleanComputerName(const std::string& name);

// Writes `contents` under the first free name beside `path`; returns that name. Throws
// std::system_error, or std::runtime_error when every name up to " 99" is taken.
std::string keepBeside(const std::string& path, const std::string& computerName, const std::string& contents);

// Copies that Linux providers made themselves beside `path` when it changed on two machines
// (Syncthing's "<stem>.sync-conflict-…", Nextcloud's and ownCloud's "<stem> (conflicted copy …)",
// Dropbox's "<stem> (… conflicted copy …)"), sorted by name.
std::vector<std::string> providerConflictCopiesOf(const std::string& path);

}  // namespace wren::app
