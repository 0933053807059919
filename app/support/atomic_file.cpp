/*
 * Both writers share one path: the bytes go to a uniquely named temporary file in the target's
 * folder, are synced, and only then appear under the target's name, by rename when replacing or by
 * hard link when the name must be new. Failures travel in errno until fail turns them into an
 * exception, so errno has to be read or saved before cleanup calls run. Reading stands apart and
 * reports failure as an absent value instead of throwing.
 */
#include "support/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>

namespace wren::app {

namespace {

[[noreturn]] void fail(const std::string& step) {
  throw std::system_error(errno, std::generic_category(), step);
}

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      // A signal interrupted the call before it wrote anything, so the same bytes are tried again.
      if (errno == EINTR) continue;
      fail("write");
    }
    // A write may take fewer bytes than offered: if 4 of 10 go out, the next pass offers the other
    // 6.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

namespace {

// The bytes in a synced temporary file beside `path`; returns the temporary file's name.
std::string writeTemporaryBeside(const std::filesystem::path& path, std::string_view bytes) {
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  // mkstemp replaces the six X's in place, so `pattern` holds the real name afterwards. The file
  // sits beside the target because rename and link cannot cross file systems.
  std::string pattern = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) fail("create temporary file");
  try {
    writeAll(fd, bytes);
    // mkstemp creates the file readable by its owner only; this gives it ordinary file
    // permissions.
    if (::fchmod(fd, 0644) != 0) fail("chmod");
    if (::fsync(fd) != 0) fail("fsync");
    if (::close(fd) != 0) {
      // After a failed close the descriptor must not be closed again, as its number may already be
      // in use elsewhere.
      fd = -1;
      fail("close");
    }
  } catch (...) {
    if (fd >= 0) ::close(fd);
    ::unlink(pattern.c_str());
    throw;
  }
  return pattern;
}

void syncFolderOf(const std::filesystem::path& path) {
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace

void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
  const std::string temporary = writeTemporaryBeside(path, bytes);
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    // unlink can overwrite errno, and the exception has to report the rename's error.
    const int error = errno;
    ::unlink(temporary.c_str());
    errno = error;
    fail("rename");
  }
  syncFolderOf(path);
}

bool createFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
  const std::string temporary = writeTemporaryBeside(path, bytes);
  // A hard link never replaces an existing file, so a file made meanwhile is kept.
  const int result = ::link(temporary.c_str(), path.c_str());
  const int error = errno;
  ::unlink(temporary.c_str());
  if (result != 0) {
    if (error == EEXIST) return false;
    errno = error;
    fail("link");
  }
  syncFolderOf(path);
  return true;
}

std::optional<std::string> readWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  // An empty file sets the fail bit on `out`, not on `in`, so it still comes back as an empty
  // string.
  out << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(out).str();
}

}  // namespace wren::app
