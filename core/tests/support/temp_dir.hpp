// A fresh folder per test, removed afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace wren::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  // Path of a file inside the folder (parents created), optionally written with `content`.
  std::string file(std::string_view relative) const;
  std::string write(std::string_view relative, std::string_view content) const;

 private:
  std::filesystem::path path_;
};

std::string read_all(const std::string& path);

}  // namespace wren::testing
