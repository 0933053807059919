// The title a document goes out under when it is published or exported: its file name without
// the extension.
#pragma once

#include <optional>
#include <string>

namespace wren::document {

inline constexpr const char* untitled_title = "Untitled";

// The final component of `file_path` without its extension (possibly empty); "Untitled" without
// a path, or when the name is not valid UTF-8.
std::string document_title(const std::optional<std::string>& file_path);

}  // namespace wren::document
