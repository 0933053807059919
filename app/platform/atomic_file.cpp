/*
 * Replaces a file by filling a temporary one beside it and renaming that over the target, so a
 * reader finds the old content or the new and not a partial write; reading returns the file's
 * bytes in one string.
 */
#include "platform/atomic_file.hpp"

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
  // write may accept fewer bytes than offered, so the rest is offered again.
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("write");
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  // Placed in the target's folder because rename works only within one filesystem.
  std::string pattern = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) fail("create temporary file");
  try {
    writeAll(fd, bytes);
    // mkstemp gives access to the owner alone.
    if (::fchmod(fd, 0644) != 0) fail("chmod");
    // The content is flushed before the rename, or a crash could leave the new name on missing
    // data.
    if (::fsync(fd) != 0) fail("fsync");
    if (::close(fd) != 0) {
      // A descriptor whose close failed must not be closed again by the handler below.
      fd = -1;
      fail("close");
    }
    fd = -1;
    if (::rename(pattern.c_str(), path.c_str()) != 0) fail("rename");
  } catch (...) {
    if (fd >= 0) ::close(fd);
    ::unlink(pattern.c_str());
    throw;
  }
  // Flushing the folder makes the rename itself durable; failure is ignored, as the new file is
  // already in place.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

std::optional<std::string> readWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(out).str();
}

}  // namespace wren::app
