// While a guard lives, a write on this thread to a connection its peer has closed fails with
// EPIPE instead of ending the process with SIGPIPE. The signal is blocked on this thread alone
// and one raised meanwhile is taken before the old mask returns, so neither the host program's
// handler nor its other threads see a change; the core is safe in any process that loads it.
// For libraries that write to sockets without MSG_NOSIGNAL (libgit2's transports).
#pragma once

namespace wren {

class SigpipeGuard {
 public:
  SigpipeGuard();
  ~SigpipeGuard();
  SigpipeGuard(const SigpipeGuard&) = delete;
  SigpipeGuard& operator=(const SigpipeGuard&) = delete;

 private:
  bool was_blocked_ = false;
};

}  // namespace wren
