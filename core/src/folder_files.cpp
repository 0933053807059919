/*
 * Turns each path into a folder descriptor and a bare name, then opens or stats that name relative
 * to the descriptor. Both public calls go through folder_of and change the same cached folder and
 * name, so one object can't serve two threads at once. Bytes are handed out as a view into the
 * shared buffer, which the next read overwrites.
 */
#include "folder_files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace wren::file_io {

FolderFiles::~FolderFiles() {
  if (folder_fd_ >= 0) ::close(folder_fd_);
}

int FolderFiles::folder_of(std::string_view path, std::string& name) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) {
    name.assign(path);
    return AT_FDCWD;
  }
  const std::string_view folder = slash == 0 ? std::string_view("/") : path.substr(0, slash);
  // A descriptor below zero also enters here, so a folder that failed to open is tried again on
  // the next call.
  if (folder_fd_ < 0 || folder != folder_) {
    if (folder_fd_ >= 0) ::close(folder_fd_);
    folder_.assign(folder);
    folder_fd_ = ::open(folder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
  if (folder_fd_ < 0) {
    // The whole path then, which fails or succeeds as a lone open would.
    name.assign(path);
    return AT_FDCWD;
  }
  name.assign(path.substr(slash + 1));
  return folder_fd_;
}

std::optional<std::string_view> FolderFiles::read(std::string_view path) {
  const int folder = folder_of(path, name_);
  const int fd = ::openat(folder, name_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  // Most notes fit the buffer's first fill; a read that falls short of it has reached the
  // end, which saves asking a second time.
  constexpr size_t kFirstFill = 64 * 1024;
  if (!buffer_) {
    buffer_ = std::make_unique_for_overwrite<char[]>(kFirstFill);
    capacity_ = kFirstFill;
  }
  size_t length = 0;
  bool ok = true;
  while (true) {
    if (length == capacity_) {
      auto larger = std::make_unique_for_overwrite<char[]>(capacity_ * 2);
      std::memcpy(larger.get(), buffer_.get(), length);
      buffer_ = std::move(larger);
      capacity_ *= 2;
    }
    const ssize_t n = ::read(fd, buffer_.get() + length, capacity_ - length);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    length += static_cast<size_t>(n);
    // A file of exactly 65,536 bytes fills a buffer of that size, so the loop doubles it to
    // 131,072 and reads again, getting 0, which ends it.
    if (n == 0 || length < capacity_) break;
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  return std::string_view(buffer_.get(), length);
}

bool FolderFiles::stat(std::string_view path, struct stat& info) {
  const int folder = folder_of(path, name_);
  return ::fstatat(folder, name_.c_str(), &info, 0) == 0;
}

}  // namespace wren::file_io
