// One window's document session: its document, the disk baseline, the workspace root and the
// request state of its assistant streams, over the state every session shares.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "document.hpp"
#include "locks.hpp"

namespace wren {

struct AppState;

namespace session {

class DocumentSession {
 public:
  // Sessions come from WrenCore::new_session, which numbers and registers them.
  DocumentSession(std::shared_ptr<AppState> app, uint64_t id,
                  std::optional<std::string> workspace_root);
  // Frees the session's document claims and ends its running stream, if any.
  ~DocumentSession();
  DocumentSession(const DocumentSession&) = delete;
  DocumentSession& operator=(const DocumentSession&) = delete;

  uint64_t id() const { return id_; }
  AppState& app() const { return *app_; }

  // An operation on the document takes this lock first and holds it throughout; the other locks
  // below are taken inside it one at a time.
  PoisoningLock<DocumentState> document;
  PoisoningLock<std::optional<DiskBaseline>> baseline;
  PoisoningLock<std::optional<std::string>> workspace_root;

  // Shared with the request threads: a set flag or a generation past a request's own ends it.
  const std::shared_ptr<std::atomic<bool>> cancel_flag;
  const std::shared_ptr<std::atomic<uint64_t>> generation;

 private:
  std::shared_ptr<AppState> app_;
  uint64_t id_;
};

}  // namespace session
}  // namespace wren
