/*
 * Creates the core's shared state and answers requests from it: document sessions, unlocked keys,
 * citation settings, preferences and recent lists. with_services installs logging, builds the
 * AppState, tries the configured bibliography and opens the first session, in that order. The
 * session list holds weak pointers, so it does not keep a session alive by itself. Key lookups
 * copy the key text under its lock and decode it afterwards.
 */
#include "lib.hpp"

#include <filesystem>
#include <system_error>

#include "ai/model_listing.hpp"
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
  // A new window opens in the folder last opened in any window.
  std::optional<std::string> root =
      preferences::load_preferences(app->preferences.path).workspace_path;
  // fetch_add returns the count before the addition, so the id is the count after it, and
  // simultaneous calls get different ids.
  uint64_t id = app->next_session_id.fetch_add(1) + 1;
  auto session = std::make_shared<session::DocumentSession>(app, id, std::move(root));
  app->sessions.lock()->push_back(session);
  return session;
}

std::optional<crypto::MasterKey> decode_key(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  // Text that does not decode gives the same empty result as no text, so callers cannot tell the
  // two apart.
  try {
    return crypto::MasterKey::from_recovery_code(*text);
  } catch (const WrenError&) {
    return std::nullopt;
  }
}

// The bibliography named by the preferences, when it loads; creation goes on without one.
void load_configured_bibliography(AppState& app) {
  auto path = preferences::load_preferences(app.preferences.path).bibliography_path;
  if (!path) return;
  try {
    // Loaded before the lock is taken, so the lock is not held while the file is read, and a
    // failed load leaves the present bibliography in place.
    auto loaded = citations::Bibliography::from_biblatex_file(*path);
    *app.bibliography.lock() = std::move(loaded);
  } catch (const std::exception&) {
    // Creation cannot fail; the front end may regain access to the file and ask for a reload.
  }
}

}  // namespace

// The paths are built from the data_dir member because dir has been moved from, so data_dir must
// be declared ahead of the members that use it.
AppState::AppState(std::string dir, services::Services given)
    : data_dir(std::move(dir)),
      recent_files(join(data_dir, "recent_files.json")),
      recent_workspaces(join(data_dir, "recent_workspaces.json")),
      preferences(join(data_dir, "preferences.json")),
      publishing_profiles(publishing::profiles::profiles_path(data_dir)),
      chat_sessions(data_dir),
      services(std::move(given)) {}

services::HistoryService& AppState::history() {
  if (!services.history) throw UnexpectedFailure("history service: not available");
  return *services.history;
}

std::vector<std::shared_ptr<session::DocumentSession>> AppState::live_sessions() {
  std::vector<std::shared_ptr<session::DocumentSession>> live;
  auto list = sessions.lock();
  for (auto entry = list->begin(); entry != list->end();) {
    // A successful lock gives the caller a pointer that keeps the session alive; entries whose
    // session is gone are erased on the way.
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
    // A lone key is used whatever key_id says. With keys A and B, only an id of A or B finds one;
    // no id, or another one, gives nothing.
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
  // With no key or one, the id would change nothing, so the history service is not asked and may
  // be absent.
  if (unlocked_key_count(app) <= 1) return unlocked_key_for(app, std::nullopt);
  return unlocked_key_for(app, app.history().key_id_for_file(path));
}

std::optional<crypto::MasterKey> key_for_folder(AppState& app, const std::string& folder) {
  if (unlocked_key_count(app) <= 1) return unlocked_key_for(app, std::nullopt);
  std::optional<std::string> key_id;
  try {
    key_id = app.history().encryption_key_id(folder);
  } catch (const WrenError&) {
    // A failed lookup counts as no id, which gives no key while several are unlocked. key_for_file
    // has no such catch and lets the error through.
    key_id.reset();
  }
  return unlocked_key_for(app, key_id);
}

citations::CslStyle current_citation_style(AppState& app) {
  auto name = preferences::load_preferences(app.preferences.path).citation_style;
  // A missing or unknown name falls back to the first style in the list.
  if (name) {
    if (auto style = citations::CslStyle::from_name(*name)) return *style;
  }
  return citations::CslStyle::all().front();
}

CitationContext citation_context(AppState& app) {
  // The lock lasts only for this statement, so the preferences are loaded without holding it.
  std::optional<citations::Bibliography> copy = *app.bibliography.lock();
  return CitationContext{std::move(copy), current_citation_style(app)};
}

std::string canonical_or_given_path(const std::string& path) {
  std::error_code ec;
  // canonical needs the path to exist; for a file not yet there, ec is set and the path comes back
  // as given.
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
  load_configured_bibliography(*app);
  auto first = make_session(app);
  return WrenCore(std::move(app), std::move(first));
}

std::shared_ptr<session::DocumentSession> WrenCore::new_session() const {
  return make_session(app_);
}

document_registry::DocumentClaim WrenCore::claim_document(
    const std::string& path, const session::DocumentSession& session) const {
  auto holder = document_registry::holder_of(app_->registry, document_registry::path_key(path));
  // A document this session already holds counts as claimed, so opening it again is no conflict.
  if (holder && *holder != session.id()) return document_registry::AlreadyOpen{*holder};
  return document_registry::Claimed{};
}

preferences::UserPreferences WrenCore::get_preferences() const {
  return preferences::load_preferences(app_->preferences.path);
}

// const covers only the app_ pointer; the shared state behind it can still change.
void WrenCore::save_preferences(const preferences::UserPreferences& prefs) const {
  preferences::save_preferences(app_->preferences, prefs);
}

std::vector<std::string> WrenCore::list_models(const std::string& provider,
                                               const std::string& endpoint,
                                               const std::optional<std::string>& api_key) const {
  return ai::model_listing::list_models(provider, endpoint, api_key);
}

std::vector<std::string> WrenCore::get_recent_files() const {
  return recent_files::get_recent_files(app_->recent_files);
}

void WrenCore::clear_recent_files() const { recent_files::clear_recent_files(app_->recent_files); }

std::vector<std::string> WrenCore::get_recent_workspaces() const {
  return recent_workspaces::get_recent_workspaces(app_->recent_workspaces);
}

void WrenCore::clear_recent_workspaces() const {
  recent_workspaces::clear_recent_workspaces(app_->recent_workspaces);
}

std::vector<preferences::AiProviderPreset> WrenCore::ai_provider_presets() const {
  return preferences::ai_provider_presets();
}

}  // namespace wren
