// Path rules that differ from std::filesystem: the final component of "/a/.." or "/" is none,
// a trailing "/" is ignored, and "a.md." has an empty extension.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace wren::path_util {

// The last normal component of a path; none when the path is empty, the root, or ends in "..".
std::optional<std::string> final_component(std::string_view path);
// The same, as a view into `path`.
std::optional<std::string_view> final_component_view(std::string_view path);

// The text after the last dot of the final component; none without a dot or for a name
// whose only dot is its first character (".md").
std::optional<std::string> extension(std::string_view path);

// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);
// A path's bytes as such a text, for messages and logs.
std::string path_text(const std::filesystem::path& path);

bool is_valid_utf8(std::string_view bytes);

std::string ascii_lower(std::string_view text);

// Whether the path names a folder, links followed.
bool is_folder(const std::string& path);
// The path with links, "." and ".." resolved; none when some component cannot be.
std::optional<std::string> canonical_path(const std::string& path);

}  // namespace wren::path_util
