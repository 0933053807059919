#include "sigpipe_guard.hpp"

#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <ctime>

namespace wren {
namespace {

sigset_t just_sigpipe() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  return set;
}

}  // namespace

SigpipeGuard::SigpipeGuard() {
  sigset_t pipe = just_sigpipe();
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &pipe, &previous);
  was_blocked_ = sigismember(&previous, SIGPIPE) == 1;
}

SigpipeGuard::~SigpipeGuard() {
  // An outer guard, or the host, keeps the signal blocked and takes care of what is pending.
  if (was_blocked_) return;
  sigset_t pipe = just_sigpipe();
  // sigwait would hang when another thread took the signal first; a zero wait never does.
  const timespec no_wait{0, 0};
  for (;;) {
    int taken = sigtimedwait(&pipe, nullptr, &no_wait);
    if (taken == SIGPIPE || (taken < 0 && errno == EINTR)) continue;
    break;
  }
  pthread_sigmask(SIG_UNBLOCK, &pipe, nullptr);
}

}  // namespace wren
