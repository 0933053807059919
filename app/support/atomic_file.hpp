// Whole-file writes that never leave a half-written file: a temporary file in the same folder,
// fsync, rename over the target, fsync the folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace wren::app {

// Throws std::system_error naming the failing step.
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Like writeFileAtomically, but only when nothing exists at `path` yet; false when something
// does (it is left as it was).
bool createFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// The whole file, or nothing when it cannot be read.
std::optional<std::string> readWholeFile(const std::filesystem::path& path);

}  // namespace wren::app
