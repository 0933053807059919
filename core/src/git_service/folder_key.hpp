// Folder keys: one reference-name-safe component per folder of a workspace, used wherever the
// history of several folders shares one name space (remote branches, imported refs).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace wren::git_service {

// "_root" for the workspace root; otherwise the relative path with "/" separators and every byte
// outside [A-Za-z0-9._-] written as "%XX", and a leading "_" as "%5F" (so no folder takes the
// root's key; older keys that begin with "_" still decode).
std::string folder_key(const std::filesystem::path& relative_folder);

// The relative folder a key names; none for anything that is not a safe relative path (keys
// arrive from remotes and other devices' files).
std::optional<std::filesystem::path> folder_from_key(std::string_view key);

// "prefix/name" with the prefix's backslashes turned into slashes; the name alone for no prefix.
std::string join_repo_path(const std::filesystem::path& prefix, std::string_view name);

}  // namespace wren::git_service
