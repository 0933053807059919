// A failed sync step as a kind the user interface can act on, with libgit2's own text.
#include <optional>
#include <string_view>

#include "git_service/socket_stream.hpp"
#include "git_service/sync.hpp"

namespace wren::git_service {

namespace {

bool mentions(const std::string& message, std::string_view text) { return message.find(text) != std::string::npos; }

// What the server answered, when the failure is an answer and not a lost connection.
std::optional<SyncError> http_answer(const std::string& message) {
  if (mentions(message, "404")) return SyncError::RemoteNotFound;
  if (mentions(message, "401") || mentions(message, "403") || mentions(message, "authentication")) {
    return SyncError::AuthFailed;
  }
  if (mentions(message, "status code") || mentions(message, "redirect")) return SyncError::Other;
  return std::nullopt;
}

}  // namespace

std::pair<SyncError, std::string> classify_sync_error(int rc, const git_error* error) {
  const int klass = error ? error->klass : GIT_ERROR_NONE;
  std::string message = error && error->message ? error->message : "unknown error";
  // libgit2 words HTTP status failures under the HTTP class; the status is only in the text.
  // Everything else it files there (an early end of stream, a reset, no response) is the
  // connection failing, never a refused token.
  if (rc == GIT_ECERTIFICATE || klass == GIT_ERROR_SSL) return {SyncError::TlsCertificate, message};
  if (klass == GIT_ERROR_HTTP) return {http_answer(message).value_or(SyncError::Network), message};
  if (rc == GIT_ENONFASTFORWARD) return {SyncError::NotFastForward, message};
  if (rc == GIT_EAUTH) return {SyncError::AuthFailed, message};
  if (klass == GIT_ERROR_OS || klass == GIT_ERROR_NET) return {SyncError::Network, message};
  if (rc == GIT_ENOTFOUND) return {SyncError::RemoteNotFound, message};
  return {SyncError::Other, message};
}

void fail_sync(int rc) {
  // TLS reports a dead connection as its own error; the silence is the cause to tell.
  if (auto silence = take_silence_failure()) throw WrenError::sync(SyncError::Network, std::move(*silence));
  auto [kind, message] = classify_sync_error(rc, git_error_last());
  throw WrenError::sync(kind, std::move(message));
}

}  // namespace wren::git_service
