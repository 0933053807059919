/*
 * Treats paths as plain bytes and asks the file system only in is_folder and canonical_path.
 * final_component_view does the trimming; final_component copies its result, and extension works
 * on that copy.
 */
#include "path_util.hpp"

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "utf8_check.hpp"

namespace wren::path_util {

// Walks back from the end past empty and "." parts: "/a/b/./" yields "", then ".", then "b". The
// view is valid only while the caller's text lives.
std::optional<std::string_view> final_component_view(std::string_view path) {
  while (true) {
    const size_t slash = path.rfind('/');
    std::string_view part = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (!part.empty() && part != ".") {
      if (part == "..") return std::nullopt;
      return part;
    }
    if (slash == std::string_view::npos) return std::nullopt;
    path = path.substr(0, slash);
  }
}

std::optional<std::string> final_component(std::string_view path) {
  auto name = final_component_view(path);
  if (!name) return std::nullopt;
  return std::string(*name);
}

std::optional<std::string> extension(std::string_view path) {
  auto name = final_component(path);
  if (!name) return std::nullopt;
  size_t dot = name->rfind('.');
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  return name->substr(dot + 1);
}

bool is_valid_utf8(std::string_view bytes) { return utf8::is_well_formed(bytes); }

std::string path_text(const std::filesystem::path& path) { return lossy_utf8(path.native()); }

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    size_t length = wren::utf8::sequence_at(reinterpret_cast<const uint8_t*>(bytes.data()) + i, bytes.size() - i);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      // Moves on by a single byte, so a good character right after a broken one is kept; two stray
      // bytes give two marks.
      ++i;
    } else {
      out.append(bytes.substr(i, length));
      i += length;
    }
  }
  return out;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Bytes outside A to Z stay as they are, so UTF-8 text remains valid.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool is_folder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<std::string> canonical_path(const std::string& path) {
  // Given a null buffer, realpath allocates the result with malloc, hence the free deleter.
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

}  // namespace wren::path_util
