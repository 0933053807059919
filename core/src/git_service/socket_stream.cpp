/*
 * Gives libgit2 plain TCP streams that fail once the peer stays quiet for the silence limit. After
 * registration, libgit2 gets each stream from a factory and drives it through the callbacks set
 * there: connect opens the socket and puts the limit on it, and reads and writes then block for at
 * most that long at a time. A timeout sets a thread-local flag besides libgit2's error, and the
 * failing sync step on that thread takes the flag to word its message.
 */
#include "git_service/socket_stream.hpp"

#include <fcntl.h>
#include <git2.h>
#include <git2/sys/stream.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fmt/format.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

namespace wren::git_service {
namespace {

std::atomic<int64_t> limit_ms{DEFAULT_SILENCE_LIMIT.count()};
// Set by the connection that gave up, read by the sync step that failed, on the same thread.
thread_local bool went_silent = false;

struct SocketStream {
  git_stream base;  // first, so libgit2's pointer is ours
  std::string host;
  std::string port;
  int fd = -1;
};

SocketStream& stream_of(git_stream* stream) { return *reinterpret_cast<SocketStream*>(stream); }

// The flag outlives the libgit2 error set beside it, which a TLS layer above may replace with its
// own.
int fail_silent(const SocketStream& stream) {
  went_silent = true;
  git_error_set(GIT_ERROR_NET, "%s sent nothing for %lld ms", stream.host.c_str(),
                static_cast<long long>(limit_ms.load()));
  return -1;
}

// The precision argument bounds the text, since a string_view need not end in a null byte.
int fail_os(std::string_view what, const SocketStream& stream, int error) {
  git_error_set(GIT_ERROR_NET, "%.*s %s: %s", static_cast<int>(what.size()), what.data(), stream.host.c_str(),
                std::strerror(error));
  return -1;
}

// False covers both a timeout and a failed poll. True only says the attempt has ended, as a
// refused connection also wakes the poll.
bool wait_writable(int fd, int timeout_ms) {
  pollfd entry{fd, POLLOUT, 0};
  int ready = 0;
  do {
    ready = ::poll(&entry, 1, timeout_ms);
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

// A connected socket, or -1 with errno set (ETIMEDOUT when the peer never answered).
int connect_one(const addrinfo& address, int timeout_ms) {
  // Non-blocking, so that connect returns at once with EINPROGRESS and poll can bound the wait.
  int fd = ::socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, address.ai_protocol);
  if (fd < 0) return -1;
  int error = 0;
  if (::connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
    error = errno;
    if (error == EINPROGRESS) {
      socklen_t size = sizeof error;
      error = wait_writable(fd, timeout_ms) ? 0 : ETIMEDOUT;
      // SO_ERROR holds the outcome of the finished attempt: 0 when connected, otherwise the error
      // that ended it.
      if (error == 0 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
    }
  }
  if (error == 0) {
    // Blocking from here on, each read and write bounded by the limit.
    timeval limit{timeout_ms / 1000, static_cast<suseconds_t>(timeout_ms % 1000) * 1000};
    // Once blocking, a recv or send that runs out of time fails with EAGAIN, which the read and
    // write callbacks take for silence. A limit of 1500 ms becomes 1 s and 500000 µs.
    if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0 ||
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0) {
      error = errno;
    }
  }
  if (error == 0) return fd;
  ::close(fd);
  // Restored because close may change errno, which the caller reads.
  errno = error;
  return -1;
}

int stream_connect(git_stream* raw) {
  SocketStream& stream = stream_of(raw);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (int rc = ::getaddrinfo(stream.host.c_str(), stream.port.c_str(), &hints, &found); rc != 0) {
    git_error_set(GIT_ERROR_NET, "failed to resolve address for %s: %s", stream.host.c_str(), ::gai_strerror(rc));
    return -1;
  }
  const int timeout_ms = static_cast<int>(limit_ms.load());
  int error = ECONNREFUSED;
  // Each address gets the whole limit, so two that never answer take about 120 s at 60000 ms. The
  // last one's error decides what is reported.
  for (const addrinfo* address = found; address && stream.fd < 0; address = address->ai_next) {
    stream.fd = connect_one(*address, timeout_ms);
    if (stream.fd < 0) error = errno;
  }
  ::freeaddrinfo(found);
  if (stream.fd >= 0) return 0;
  if (error == ETIMEDOUT) return fail_silent(stream);
  return fail_os("failed to connect to", stream, error);
}

ssize_t stream_read(git_stream* raw, void* data, size_t size) {
  SocketStream& stream = stream_of(raw);
  ssize_t got = 0;
  do {
    got = ::recv(stream.fd, data, size, 0);
  } while (got < 0 && errno == EINTR);
  // Zero is the peer's orderly end of stream and is passed on as such.
  if (got >= 0) return got;
  if (errno == EAGAIN || errno == EWOULDBLOCK) return fail_silent(stream);
  return fail_os("could not read from", stream, errno);
}

// Never raises SIGPIPE: a peer that went away is an error of this call.
ssize_t stream_write(git_stream* raw, const char* data, size_t size, int /*flags*/) {
  SocketStream& stream = stream_of(raw);
  size_t sent = 0;
  while (sent < size) {
    ssize_t n = ::send(stream.fd, data + sent, size - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return fail_silent(stream);
    if (n < 0) return fail_os("could not write to", stream, errno);
    // The kernel may take only part: if 600 of 1000 bytes go, the next send starts at offset 600
    // with 400 left.
    sent += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(sent);
}

int stream_close(git_stream* raw) {
  SocketStream& stream = stream_of(raw);
  if (stream.fd >= 0) ::close(stream.fd);
  // Lets close run again, as stream_free does, without closing a descriptor number since reused.
  stream.fd = -1;
  return 0;
}

void stream_free(git_stream* raw) {
  stream_close(raw);
  delete &stream_of(raw);
}

int stream_new(git_stream** out, const char* host, const char* port) {
  // Freed by stream_free. The empty braces zero the base fields not set below.
  auto* stream = new SocketStream{};
  stream->base.version = GIT_STREAM_VERSION;
  stream->base.connect = stream_connect;
  stream->base.read = stream_read;
  stream->base.write = stream_write;
  stream->base.close = stream_close;
  stream->base.free = stream_free;
  stream->host = host ? host : "";
  stream->port = port ? port : "";
  *out = &stream->base;
  return 0;
}

}  // namespace

void install_socket_stream() {
  git_stream_registration registration{};
  registration.version = GIT_STREAM_VERSION;
  registration.init = stream_new;
  git_stream_register(GIT_STREAM_STANDARD, &registration);
}

// Connected sockets keep the timeouts they were given; only later connects use the new value.
void set_silence_limit(std::chrono::milliseconds limit) { limit_ms = limit.count(); }

std::chrono::milliseconds silence_limit() { return std::chrono::milliseconds(limit_ms.load()); }

void forget_silence_failure() { went_silent = false; }

std::optional<std::string> take_silence_failure() {
  // Reading clears the flag, so one silence is reported once.
  if (!std::exchange(went_silent, false)) return std::nullopt;
  double seconds = static_cast<double>(limit_ms.load()) / 1000.0;
  return fmt::format("The sync server stopped answering: nothing arrived for {:g} seconds, so the sync was stopped.",
                     seconds);
}

}  // namespace wren::git_service
