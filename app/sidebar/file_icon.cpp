/*
 * Sorts a file name into one of three kinds and maps each kind to an icon name and a style class.
 * A row calls fileIconFor first and hands its result to the other two.
 */
#include "sidebar/file_icon.hpp"

#include <algorithm>
#include <string>

namespace wren::app {

FileIcon fileIconFor(std::string_view fileName) {
  std::string lower(fileName);
  // Only ASCII letters matter here: the names compared against are ASCII.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  // The whole-name test must come before the suffix test, since readme.md also ends in .md:
  // README.MD gives readme, Notes.MD gives markdown, readme.txt gives plain.
  if (lower == "readme.md") return FileIcon::readme;
  if (lower.ends_with(".md")) return FileIcon::markdown;
  return FileIcon::plain;
}

const char* fileIconName(FileIcon icon) {
  switch (icon) {
    case FileIcon::readme: return "dialog-information-symbolic";
    case FileIcon::markdown: return "x-office-document-symbolic";
    case FileIcon::plain: return "text-x-generic-symbolic";
  }
  return "text-x-generic-symbolic";
}

const char* fileIconTint(FileIcon icon) {
  switch (icon) {
    case FileIcon::readme: return "wren-icon-readme";
    case FileIcon::markdown: return "wren-icon-markdown";
    case FileIcon::plain: return "dim-label";
  }
  return "dim-label";
}

}  // namespace wren::app
