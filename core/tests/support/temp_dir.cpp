/*
 * Creates a uniquely named folder under the system's temporary directory and deletes it with its
 * contents on destruction; write goes through file, so missing parent folders appear first.
 */
#include "temp_dir.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace wren::testing {

TempDir::TempDir() {
  // mkdtemp replaces the six X characters in this string in place, so pattern then holds the real
  // path.
  std::string pattern = (std::filesystem::temp_directory_path() / "wren-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = std::filesystem::canonical(pattern);
}

TempDir::~TempDir() {
  // The error code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::file(std::string_view relative) const {
  auto full = path_ / relative;
  std::filesystem::create_directories(full.parent_path());
  return full.string();
}

std::string TempDir::write(std::string_view relative, std::string_view content) const {
  std::string full = file(relative);
  std::ofstream out(full, std::ios::binary);
  out << content;
  return full;
}

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

}  // namespace wren::testing
