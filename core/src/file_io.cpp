/*
 * Reads and writes whole files, reporting system failures as WrenError. Document writes follow
 * links and normally go to a synced temporary file that is then moved over the target; files with
 * several hard links are overwritten in place instead. A caller can pass the file identity it last
 * saw, and gets false when another file stands there. The simpler writers serve paths that need no
 * such guard.
 */
#include "file_io.hpp"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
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
    // The descriptor is forgotten before the close, so the destructor cannot close the number
    // again after a failure, when it may already belong to another file.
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
    // A write may accept only part: if 6 of 10 bytes go through, the next call starts at offset 6
    // with 4 left. An interrupted call is simply repeated.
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

// Works on the text alone: "a.md" gives ".", "/a.md" gives "/" and "/n/a.md" gives "/n".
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
  // The counter separates two names made within the same clock tick, and the process id separates
  // processes.
  return path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(now) + "-" +
         std::to_string(counter.fetch_add(1));
}

FileIdentity identity_of(const struct stat& info) {
  return FileIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

// The entry itself at `path` (a link is not followed); none when nothing stands there.
std::optional<FileIdentity> entry_identity(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return std::nullopt;
    throw WrenError::io_errno(errno);
  }
  return identity_of(info);
}

// Where a write to `path` lands: symbolic links are followed to their final target, which
// need not exist yet.
std::string link_target(std::string path) {
  // The hop limit ends a cycle of links, which is then reported as ELOOP.
  for (int hops = 0; hops < 40; ++hops) {
    char buffer[PATH_MAX];
    ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
    if (n < 0) {
      // EINVAL means the path is not a link and ENOENT that nothing is there; either way the chain
      // ends here.
      if (errno == EINVAL || errno == ENOENT) return path;
      throw WrenError::io_errno(errno);
    }
    std::string target(buffer, static_cast<size_t>(n));
    // A relative target counts from the link's own folder: /n/a.md pointing to ../b.md becomes
    // /n/../b.md.
    path = target.front() == '/' ? target : parent_of(path) + "/" + target;
  }
  throw WrenError::io_errno(ELOOP);
}

// Hidden and without a document extension, so nothing lists or records it as a note.
std::string document_temporary_name(const std::string& target) {
  static std::atomic<uint64_t> counter{0};
  size_t slash = target.rfind('/');
  std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  // Linux file systems commonly cap a name at 255 bytes. The dot, 200 bytes and ".save-" make 207,
  // which leaves 48 for the process id and counter.
  if (name.size() > 200) name.resize(200);
  return parent_of(target) + "/." + name + ".save-" + std::to_string(::getpid()) + "-" +
         std::to_string(counter.fetch_add(1));
}

bool rename_flags_unsupported(int error) {
  // These errors are taken to mean that the kernel or file system lacks the rename flag; callers
  // then compare identities themselves and use a plain rename.
  return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

void rename_or_throw(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) throw WrenError::io_errno(errno);
}

// Moves the temporary file over the target. A guarded move swaps the two names, so a file that
// another program put at the target in the last instant is never deleted: it is swapped back
// and `temporary_is_ours` tells the caller the temporary name holds our bytes again.
bool place(const std::string& temporary, const std::string& target,
           const std::optional<FileIdentity>* expected, bool& temporary_is_ours) {
  // There are three states: a null pointer means no guard, a pointer to an empty optional means
  // the target must not exist, and a pointer to an identity means exactly that file must be there.
  if (!expected) {
    rename_or_throw(temporary, target);
    return true;
  }
  if (!*expected) {
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) return false;
    if (!rename_flags_unsupported(errno)) throw WrenError::io_errno(errno);
    if (entry_identity(target)) return false;
    rename_or_throw(temporary, target);
    return true;
  }
  if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0) {
    if (!rename_flags_unsupported(errno)) throw WrenError::io_errno(errno);
    if (entry_identity(target) != **expected) return false;
    rename_or_throw(temporary, target);
    return true;
  }
  // After the swap the temporary name holds the other file. This is cleared before anything below
  // can throw, so the caller's cleanup does not delete that file.
  temporary_is_ours = false;
  // Say inode 50 was expected: finding 50 under the temporary name means the right file was
  // replaced and can go. Finding 60 means another file had taken its place, so the names are
  // swapped back.
  if (entry_identity(temporary) == **expected) {
    ::unlink(temporary.c_str());  // the version just replaced
    return true;
  }
  if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0) {
    throw WrenError::io_errno(errno);  // both files stay, under the two names
  }
  temporary_is_ours = true;
  return false;
}

// A document with several hard links keeps its inode: reserve the new length first, so a full
// disk fails before any byte changes, then overwrite and cut to size.
bool write_in_place_reserved(const std::string& target, std::string_view bytes,
                           const std::optional<FileIdentity>* expected) {
  // Opened without O_TRUNC, since the old text must survive until the space is reserved.
  Fd fd(::open(target.c_str(), O_WRONLY | O_CLOEXEC));
  if (fd.get() < 0) throw WrenError::io_errno(errno);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) throw WrenError::io_errno(errno);
  // Checked on the open descriptor, so the file compared is the very file written.
  if (expected && *expected != identity_of(info)) return false;
  // fallocate rejects a length of 0, so empty content skips it. A file system without support goes
  // on unreserved.
  if (!bytes.empty() && ::fallocate(fd.get(), 0, 0, static_cast<off_t>(bytes.size())) != 0 &&
      errno != EOPNOTSUPP) {
    throw WrenError::io_errno(errno);
  }
  if (::lseek(fd.get(), 0, SEEK_SET) < 0) throw WrenError::io_errno(errno);
  write_all(fd.get(), bytes);
  // Needed when the text shrinks: writing 40 bytes over 100 would otherwise leave 60 old ones at
  // the end.
  if (::ftruncate(fd.get(), static_cast<off_t>(bytes.size())) != 0) throw WrenError::io_errno(errno);
  if (::fsync(fd.get()) != 0) throw WrenError::io_errno(errno);
  fd.close_checked();
  return true;
}

// Returns false only for a guarded write whose expectation failed; other failures throw. The
// identity is compared early here and again at the moment of writing or moving, since the file can
// change in between.
bool replace_document(const std::string& path, std::string_view bytes,
                      const std::optional<FileIdentity>* expected) {
  // A rename onto a link would replace the link itself, so the final target is found first.
  const std::string target = link_target(path);
  struct stat info {};
  const bool exists = ::stat(target.c_str(), &info) == 0;
  if (!exists && errno != ENOENT) throw WrenError::io_errno(errno);
  if (expected && *expected != (exists ? std::optional(identity_of(info)) : std::nullopt)) return false;
  // A rename would give this name a new inode and leave the other hard links on the old text.
  if (exists && S_ISREG(info.st_mode) && info.st_nlink > 1) return write_in_place_reserved(target, bytes, expected);

  const std::string temporary = document_temporary_name(target);
  bool temporary_is_ours = true;
  try {
    // A replacement starts as 0600 so others cannot read it before the old mode is applied; a new
    // file gets 0666 less the umask.
    Fd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666));
    if (fd.get() < 0 && exists && S_ISREG(info.st_mode) && (errno == EACCES || errno == EPERM)) {
      // A writable note in a folder that is not: it can only be written in place.
      return write_in_place_reserved(target, bytes, expected);
    }
    if (fd.get() < 0) throw WrenError::io_errno(errno);
    if (exists) {
      // The mask drops the file type bits: 0100640 becomes 0640.
      if (::fchmod(fd.get(), info.st_mode & 07777) != 0) throw WrenError::io_errno(errno);
      // Keeping another owner needs privileges a user rarely has; a failure keeps ours.
      if (::fchown(fd.get(), info.st_uid, info.st_gid) != 0) errno = 0;
    }
    // The bytes must reach the disk before the move, or a crash could leave the name on incomplete
    // content.
    write_and_sync(fd.get(), bytes);
    fd.close_checked();
    if (!place(temporary, target, expected, temporary_is_ours)) {
      if (temporary_is_ours) ::unlink(temporary.c_str());
      return false;
    }
  } catch (...) {
    if (temporary_is_ours) ::unlink(temporary.c_str());
    throw;
  }
  // Syncing the folder makes the rename itself last through a crash.
  sync_folder(parent_of(target));
  return true;
}

}  // namespace

void write_document(const std::string& path, std::string_view bytes) {
  replace_document(path, bytes, nullptr);
}

bool write_document_over(const std::string& path, std::string_view bytes,
                         const std::optional<FileIdentity>& expected) {
  // The pointer is non-null even when the optional is empty, which asks for a target that does not
  // exist yet.
  return replace_document(path, bytes, &expected);
}

std::string read_file(const std::string& path) {
  auto bytes = read_file_if_exists(path);
  if (!bytes) throw WrenError::io_errno(ENOENT);
  return *bytes;
}

bool entry_exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

std::optional<std::string> read_file_if_exists(const std::string& path) {
  FileView view = read_view(path);
  // The identity, not the bytes, tells a missing file from an empty one.
  if (!view.identity) return std::nullopt;
  return std::move(view.bytes);
}

// Identity and bytes come from one descriptor, so a file renamed over the path during the read
// cannot mix the two.
FileView read_view(const std::string& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) return {};
    throw WrenError::io_errno(errno);
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) throw WrenError::io_errno(errno);
  // Linux lets a folder be opened for reading, so it is turned away here.
  if (S_ISDIR(info.st_mode)) throw WrenError::io_errno(EISDIR);
  FileView view;
  view.identity = identity_of(info);
  // The size is only a hint for the reservation; the loop reads until end of file, so a file that
  // grows meanwhile is still taken in.
  if (info.st_size > 0) view.bytes.reserve(static_cast<size_t>(info.st_size));
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw WrenError::io_errno(errno);
    }
    if (n == 0) break;
    view.bytes.append(buffer, static_cast<size_t>(n));
  }
  return view;
}

// Keeps the inode, unlike write_atomic, but empties the file on opening, so a failure midway
// leaves partial content.
void write_in_place(const std::string& path, std::string_view bytes) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (fd.get() < 0) throw WrenError::io_errno(errno);
  write_and_sync(fd.get(), bytes);
  fd.close_checked();
}

// Readers of the path see the old content or the new, never a mixture. The result is a new file
// with mode 0644 less the umask, not the old file's mode, and a link at the path is itself
// replaced.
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
  // O_EXCL makes the check and the creation one step, so of two callers racing for a name just one
  // creates it and the other gets false.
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
