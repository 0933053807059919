#include "session.hpp"

#include "lib.hpp"

namespace wren::session {

DocumentSession::DocumentSession(std::shared_ptr<AppState> app, uint64_t id,
                                 std::optional<std::string> root)
    : workspace_root(std::move(root)),
      cancel_flag(std::make_shared<std::atomic<bool>>(false)),
      generation(std::make_shared<std::atomic<uint64_t>>(0)),
      app_(std::move(app)),
      id_(id) {}

DocumentSession::~DocumentSession() {
  // A closed window's stream has nobody left to show it to.
  cancel_flag->exchange(true);
  document_registry::release_session(app_->registry, id_);
}

}  // namespace wren::session
