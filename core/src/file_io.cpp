#include "file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>

#include "error.hpp"

namespace wren::file_io {
namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now so a failing close is reported rather than lost.
  void close_checked() {
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) throw WrenError::io_errno(errno);
  }

 private:
  int fd_;
};

void write_all(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw WrenError::io_errno(errno);
    }
    done += static_cast<size_t>(n);
  }
}

void write_and_sync(int fd, std::string_view bytes) {
  write_all(fd, bytes);
  if (::fsync(fd) != 0) throw WrenError::io_errno(errno);
}

std::string parent_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

void sync_folder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // best effort: the rename itself already happened
  ::fsync(fd);
  ::close(fd);
}

std::string temporary_name(const std::string& path) {
  static std::atomic<uint64_t> counter{0};
  auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  return path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(now) + "-" +
         std::to_string(counter.fetch_add(1));
}

}  // namespace

std::string read_file(const std::string& path) {
  auto bytes = read_file_if_exists(path);
  if (!bytes) throw WrenError::io_errno(ENOENT);
  return *bytes;
}

std::optional<std::string> read_file_if_exists(const std::string& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) return std::nullopt;
    throw WrenError::io_errno(errno);
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) throw WrenError::io_errno(errno);
  if (S_ISDIR(info.st_mode)) throw WrenError::io_errno(EISDIR);
  std::string out;
  if (info.st_size > 0) out.reserve(static_cast<size_t>(info.st_size));
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw WrenError::io_errno(errno);
    }
    if (n == 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  return out;
}

void write_in_place(const std::string& path, std::string_view bytes) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (fd.get() < 0) throw WrenError::io_errno(errno);
  write_and_sync(fd.get(), bytes);
  fd.close_checked();
}

void write_atomic(const std::string& path, std::string_view bytes) {
  const std::string temporary = temporary_name(path);
  try {
    Fd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (fd.get() < 0) throw WrenError::io_errno(errno);
    write_and_sync(fd.get(), bytes);
    fd.close_checked();
    if (::rename(temporary.c_str(), path.c_str()) != 0) throw WrenError::io_errno(errno);
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
  sync_folder(parent_of(path));
}

bool write_exclusive(const std::string& path, std::string_view bytes) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (fd.get() < 0) {
    if (errno == EEXIST) return false;
    throw WrenError::io_errno(errno);
  }
  write_and_sync(fd.get(), bytes);
  fd.close_checked();
  return true;
}

}  // namespace wren::file_io
