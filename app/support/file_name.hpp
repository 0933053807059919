// A path's file name as the user sees it in a title, a list or an alert.
#pragma once

#include <filesystem>
#include <string>

namespace wren::app {

// The last component of a path; a folder written with a closing slash gives its own name.
inline std::string fileNameOf(const std::string& path) {
  std::filesystem::path p(path);
  std::string name = p.filename().string();
  if (name.empty()) name = p.parent_path().filename().string();
  return name.empty() ? path : name;
}

}  // namespace wren::app
