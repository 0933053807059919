/*
 * Derives a document's title from its path, with a fixed fallback when there is no usable name.
 */
#include "document_title.hpp"

#include <filesystem>

#include "path_util.hpp"

namespace wren::document {

std::string document_title(const std::optional<std::string>& file_path) {
  if (!file_path) return untitled_title;
  auto name = path_util::final_component(*file_path);
  if (!name || !path_util::is_valid_utf8(*name)) return untitled_title;
  // Cuts at the last dot: "notes.tar.md" gives "notes.tar".
  return std::filesystem::path(*name).stem().string();
}

}  // namespace wren::document
