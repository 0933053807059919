#include "lib.hpp"

#include <filesystem>
#include <system_error>

#include "error.hpp"
#include "log.hpp"
#include "path_util.hpp"

namespace wren {
namespace {

namespace fs = std::filesystem;

std::string join(const std::string& dir, const char* name) {
  return path_util::lossy_utf8((fs::path(dir) / name).native());
}

std::shared_ptr<session::DocumentSession> make_session(const std::shared_ptr<AppState>& app) {
  std::optional<std::string> root;  // not yet taken from the workspace_path preference
  uint64_t id = app->next_session_id.fetch_add(1) + 1;
  auto session = std::make_shared<session::DocumentSession>(app, id, std::move(root));
  app->sessions.lock()->push_back(session);
  return session;
}

std::optional<crypto::MasterKey> decode_key(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  try {
    return crypto::MasterKey::from_recovery_code(*text);
  } catch (const WrenError&) {
    return std::nullopt;
  }
}

}  // namespace

AppState::AppState(std::string dir, services::Services given)
    : data_dir(std::move(dir)),
      recent_files_path(join(data_dir, "recent_files.json")),
      recent_workspaces_path(join(data_dir, "recent_workspaces.json")),
      preferences_path(join(data_dir, "preferences.json")),
      publishing_profiles_path(join(data_dir, "publishing_profiles.json")),
      services(std::move(given)) {}

services::HistoryService& AppState::history() {
  if (!services.history) throw UnexpectedFailure("history service: not available");
  return *services.history;
}

std::vector<std::shared_ptr<session::DocumentSession>> AppState::live_sessions() {
  std::vector<std::shared_ptr<session::DocumentSession>> live;
  auto list = sessions.lock();
  for (auto entry = list->begin(); entry != list->end();) {
    if (auto session = entry->lock()) {
      live.push_back(std::move(session));
      ++entry;
    } else {
      entry = list->erase(entry);
    }
  }
  return live;
}

std::optional<crypto::MasterKey> unlocked_key_for(AppState& app,
                                                  const std::optional<std::string>& key_id) {
  std::optional<std::string> text;
  {
    auto keys = app.unlocked_keys.lock();
    if (keys->size() == 1) {
      text = keys->begin()->second;
    } else if (key_id) {
      auto entry = keys->find(*key_id);
      if (entry != keys->end()) text = entry->second;
    }
  }
  return decode_key(text);
}

namespace {
size_t unlocked_key_count(AppState& app) { return app.unlocked_keys.lock()->size(); }
}  // namespace

std::optional<crypto::MasterKey> key_for_file(AppState& app, const std::string& path) {
  if (unlocked_key_count(app) <= 1) return unlocked_key_for(app, std::nullopt);
  return unlocked_key_for(app, app.history().key_id_for_file(path));
}

std::optional<crypto::MasterKey> key_for_folder(AppState& app, const std::string& folder) {
  if (unlocked_key_count(app) <= 1) return unlocked_key_for(app, std::nullopt);
  std::optional<std::string> key_id;
  try {
    key_id = app.history().encryption_key_id(folder);
  } catch (const WrenError&) {
    key_id.reset();
  }
  return unlocked_key_for(app, key_id);
}

std::string canonical_or_given_path(const std::string& path) {
  std::error_code ec;
  fs::path resolved = fs::canonical(path, ec);
  if (ec) return path;
  return path_util::lossy_utf8(resolved.native());
}

WrenCore WrenCore::new_(const std::string& app_data_dir) {
  return with_services(app_data_dir, services::built_in(app_data_dir));
}

WrenCore WrenCore::with_services(const std::string& app_data_dir, services::Services services) {
  log::install();
  log::logger()->info("WrenCore initialized with data dir: {}", app_data_dir);
  auto app = std::make_shared<AppState>(app_data_dir, std::move(services));
  auto first = make_session(app);
  return WrenCore(std::move(app), std::move(first));
}

std::shared_ptr<session::DocumentSession> WrenCore::new_session() const {
  return make_session(app_);
}

document_registry::DocumentClaim WrenCore::claim_document(
    const std::string& path, const session::DocumentSession& session) const {
  auto holder = document_registry::holder_of(app_->registry, document_registry::path_key(path));
  if (holder && *holder != session.id()) return document_registry::AlreadyOpen{*holder};
  return document_registry::Claimed{};
}

std::vector<preferences::AiProviderPreset> WrenCore::ai_provider_presets() const {
  return preferences::ai_provider_presets();
}

}  // namespace wren
