// Versions of a note that a synced-folder provider found in conflict are kept as ordinary files
// beside it, "<stem> (from <computer>).<ext>", then " 2", " 3"…, created exclusively so no file
// is ever replaced.
#pragma once

#include <string>

namespace wren::app {

// The computer's name as it may appear inside a file name: no separators, control characters or
// leading dots, at most 64 bytes; "another device" when nothing is left.
std::string cleanComputerName(const std::string& name);

// Writes `contents` under the first free name beside `path`; returns that name. Throws
// std::system_error, or std::runtime_error when every name up to " 99" is taken.
std::string keepBeside(const std::string& path, const std::string& computerName, const std::string& contents);

}  // namespace wren::app
