// Reads and stats many files of a walk in its order: each file is opened relative to its
// folder, whose descriptor stays open while the next files lie in the same folder, so the
// kernel looks up one name per file rather than the whole path; and one buffer is reused for
// every file's bytes.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace wren::file_io {

class FolderFiles {
 public:
  FolderFiles() = default;
  FolderFiles(const FolderFiles&) = delete;
  FolderFiles& operator=(const FolderFiles&) = delete;
  ~FolderFiles();

  // The whole file at `path`, valid until the next call; none when it is missing, a folder,
  // or cannot be read.
  std::optional<std::string_view> read(std::string_view path);
  // The file's status, links followed; false when it cannot be had.
  bool stat(std::string_view path, struct stat& info);

 private:
  // The descriptor of the folder holding `path`, opened when it differs from the last one's,
  // and the file's name within it; a descriptor below zero when the folder cannot be opened.
  int folder_of(std::string_view path, std::string& name);

  std::string folder_;
  std::string name_;
  int folder_fd_ = -1;
  std::unique_ptr<char[]> buffer_;  // holds every file read, grown for a larger one
  size_t capacity_ = 0;
};

}  // namespace wren::file_io
