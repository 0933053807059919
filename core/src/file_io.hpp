// Whole-file reads and writes. Documents are written in place (their identity, watchers and
// links survive); the core's own small files are replaced atomically so no reader sees half.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wren::file_io {

// Reads the whole file; throws WrenError::io with the system's text on failure.
std::string read_file(const std::string& path);

// Like read_file, but answers none when the file does not exist.
std::optional<std::string> read_file_if_exists(const std::string& path);

// Creates or truncates the file, writes every byte and fsyncs it.
void write_in_place(const std::string& path, std::string_view bytes);

// Writes a temporary file in the same folder, fsyncs it and renames it over `path`.
void write_atomic(const std::string& path, std::string_view bytes);

// Creates the file only when nothing stands at `path`; answers false when something does.
bool write_exclusive(const std::string& path, std::string_view bytes);

}  // namespace wren::file_io
