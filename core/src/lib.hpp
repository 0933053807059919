// The core facade: one WrenCore per process over the state every window's session shares.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crypto/key.hpp"
#include "auto_sync.hpp"
#include "document_registry.hpp"
#include "locks.hpp"
#include "preferences.hpp"
#include "preferences/ai_presets.hpp"
#include "preferences/store.hpp"
#include "publishing/profiles.hpp"
#include "recent_list.hpp"
#include "services.hpp"
#include "session.hpp"
#include "sync_records.hpp"
#include "theme_engine.hpp"

namespace wren {

// The state shared by the core and every session; it lives as long as its last holder.
struct AppState {
  AppState(std::string data_dir, services::Services services);

  std::string data_dir;
  recent_files::RecentFilesStore recent_files;
  recent_workspaces::RecentWorkspacesStore recent_workspaces;
  preferences::PreferencesStore preferences;
  publishing::profiles::ProfilesStore publishing_profiles;
  chat_history::ChatSessionManager chat_sessions;

  services::Services services;

  PoisoningLock<std::optional<citations::Bibliography>> bibliography;
  // History key id -> the key's recovery-code text; in memory only.
  PoisoningLock<std::map<std::string, std::string>> unlocked_keys;
  // Workspace root, as confirm_encryption was given it -> how far its sealing has come.
  PoisoningLock<std::map<std::string, git_service::SealingProgress>> sealing_runs;
  document_registry::Registry registry;
  // Every session made by this core, in creation order; ended ones linger until pruned.
  RecoveringLock<std::vector<std::weak_ptr<session::DocumentSession>>> sessions;
  std::atomic<uint64_t> next_session_id{0};
  std::atomic<uint32_t> restores_in_progress{0};

  // The history service; an unexpected failure while none is built in.
  services::HistoryService& history();

  // The sessions still alive, in creation order; entries of ended sessions are dropped.
  std::vector<std::shared_ptr<session::DocumentSession>> live_sessions();

  bool restore_in_progress() const { return restores_in_progress.load() > 0; }
};

// Counts one workspace restore as running for as long as it lives, whatever the outcome.
class RestoreGuard {
 public:
  explicit RestoreGuard(AppState& app) : app_(app) { app_.restores_in_progress.fetch_add(1); }
  ~RestoreGuard() { app_.restores_in_progress.fetch_sub(1); }
  RestoreGuard(const RestoreGuard&) = delete;
  RestoreGuard& operator=(const RestoreGuard&) = delete;

 private:
  AppState& app_;
};

// The unlocked key to use: the only one when exactly one is unlocked (whatever id was asked
// for), else the one of `key_id`; none when nothing fits or its text does not decode.
std::optional<crypto::MasterKey> unlocked_key_for(AppState& app,
                                                  const std::optional<std::string>& key_id);
// The key for a file's history; the history is asked only when two or more keys are unlocked.
std::optional<crypto::MasterKey> key_for_file(AppState& app, const std::string& path);
// The key for a workspace folder's history; an unreadable encryption status counts as no key.
std::optional<crypto::MasterKey> key_for_folder(AppState& app, const std::string& folder);

// The built-in style named by the `citation_style` preference, read afresh; APA when it names none.
citations::CslStyle current_citation_style(AppState& app);

// A copy of the loaded bibliography, if any, with the current citation style.
CitationContext citation_context(AppState& app);

// The canonical form of a path (absolute, links resolved), or the path as given.
std::string canonical_or_given_path(const std::string& path);

class WrenCore {
 public:
  // Creates the core on the application-data directory with the services built into the core.
  // Cannot fail.
  static WrenCore new_(const std::string& app_data_dir);
  // The same with the given services in place of the built-in ones.
  static WrenCore with_services(const std::string& app_data_dir, services::Services services);

  // A new, empty session sharing this core's state; its workspace root starts from the
  // `workspace_path` preference.
  std::shared_ptr<session::DocumentSession> new_session() const;

  // Whether `session` may show `path`: AlreadyOpen when another session holds it. Records nothing.
  document_registry::DocumentClaim claim_document(const std::string& path,
                                                  const session::DocumentSession& session) const;

  preferences::UserPreferences get_preferences() const;
  // Writes the caller's whole record (last writer wins); the AI key is stored as null.
  void save_preferences(const preferences::UserPreferences& prefs) const;

  std::vector<preferences::AiProviderPreset> ai_provider_presets() const;
  // The models the provider serves, sorted; the caller waits while the shared runtime asks.
  std::vector<std::string> list_models(const std::string& provider, const std::string& endpoint,
                                       const std::optional<std::string>& api_key) const;

  // Loads the BibLaTeX file, keeps it as the loaded bibliography and stores its path as the
  // `bibliography_path` preference; answers its entry count. A load failure changes nothing.
  uint32_t set_bibliography(const std::string& path) const;
  // Loads the file of the stored path again; the preferences are not written.
  uint32_t reload_bibliography() const;
  // Drops the loaded bibliography and the preference; citation markers then stay literal.
  void clear_bibliography() const;
  // Stores the name of a built-in style as the `citation_style` preference.
  void set_citation_style(const std::string& style) const;
  citations::CslStyle citation_style() const;
  std::vector<std::string> available_citation_styles() const;

  // Themes; the user themes live in the data directory's "themes" folder.
  std::vector<theme::ThemeListing> list_themes() const;
  theme::ThemeTokens resolve_theme(const std::string& name, bool system_is_dark) const;
  theme::ThemeTokens get_theme_tokens(const preferences::AppTheme& theme) const;
  // The theme of the `selected_theme` preference, read afresh.
  theme::ThemeTokens get_current_theme_tokens() const;
  std::vector<std::string> get_available_themes() const;
  // Answers the saved (cleaned) name.
  std::string save_user_theme(const theme::ThemeTokens& tokens) const;
  void delete_user_theme(const std::string& name) const;
  bool user_theme_exists(const std::string& name) const;

  // The saved chat sessions of the data directory's "chats" folder.
  std::vector<chat_history::ChatSessionMeta> get_chat_sessions() const {
    return app_->chat_sessions.get_sessions();
  }
  chat_history::ChatSession load_chat_session(const std::string& id) const {
    return app_->chat_sessions.load_session(id);
  }
  void save_chat_session(const chat_history::ChatSession& session) const {
    app_->chat_sessions.save_session(session);
  }
  void delete_chat_session(const std::string& id) const { app_->chat_sessions.delete_session(id); }

  std::vector<std::string> get_recent_files() const;
  void clear_recent_files() const;
  std::vector<std::string> get_recent_workspaces() const;
  void clear_recent_workspaces() const;

  // The default session's document operations, for a front end with one window.
  void open_file(const std::string& path) const { default_session_->open_file(path); }
  void new_file() const { default_session_->new_file(); }
  void save_file() const { default_session_->save_file(); }
  void save_as(const std::string& path) const { default_session_->save_as(path); }
  void set_content(std::string content) const { default_session_->set_content(std::move(content)); }
  DocumentState get_document_state() const { return default_session_->get_document_state(); }
  DocumentKind get_document_kind() const { return default_session_->get_document_kind(); }
  DiskChange check_disk_change() const { return default_session_->check_disk_change(); }
  DocumentState reload_from_disk() const { return default_session_->reload_from_disk(); }
  void acknowledge_disk_change() const { default_session_->acknowledge_disk_change(); }
  merge3::MergeOutcome merge_disk_change() const { return default_session_->merge_disk_change(); }
  merge3::MergeSession begin_outside_change_merge() const {
    return default_session_->begin_outside_change_merge();
  }
  DocumentState finish_outside_change_merge(const std::string& result,
                                            const std::string& disk_sha256) const {
    return default_session_->finish_outside_change_merge(result, disk_sha256);
  }
  git_service::GitHistoryResult get_git_history() const {
    return default_session_->get_git_history();
  }
  std::string get_git_content_at_commit(const std::string& commit_hash) const {
    return default_session_->get_git_content_at_commit(commit_hash);
  }
  void revert_current_file_to_commit(const std::string& commit_hash) const {
    default_session_->revert_current_file_to_commit(commit_hash);
  }
  std::string commit_current_file(const std::string& message) const {
    return default_session_->commit_current_file(message);
  }

  // The workspace's history across its folders, restoring it, repairing it and exchanging it
  // with other devices; `workspace_root` is the workspace folder.
  git_service::WorkspaceHistory get_workspace_history(const std::string& workspace_root) const;
  git_service::HistorySearchResults search_history(const std::string& workspace_root, const std::string& query,
                                                   uint32_t max_results) const;
  std::vector<git_service::OrphanedShadowDir> list_orphaned_shadow_dirs() const;
  void relink_shadow_dir(const std::string& shadow_id, const std::string& new_folder_path) const;
  // Writes nothing.
  git_service::RestorePreview preview_workspace_restore(const std::string& workspace_root,
                                                        const std::string& commit_hash) const;
  // Then re-reads every open document under the workspace that has no unsaved edits; documents
  // with unsaved edits are left for their next disk-change check.
  git_service::RestoreSummary restore_workspace_to_commit(const std::string& workspace_root,
                                                          const std::string& commit_hash) const;
  // The device this core's commits name, whose versions the timelines leave unnamed.
  void set_this_device(const history_pack::DeviceIdentity& identity) const;
  // The core writes no file of the sync folder: the front end stores what these hand over.
  std::optional<history_pack::HistoryExport> export_history(const std::string& workspace_root,
                                                            const history_pack::DeviceIdentity& identity,
                                                            const std::optional<std::string>& existing_own_refs) const;
  history_pack::ImportSummary import_history(const std::string& workspace_root, const std::string& pack,
                                             const std::string& refs) const;
  uint32_t forget_device(const std::string& workspace_root, const std::string& device_id) const;
  std::optional<int64_t> newest_unexported_commit_at(const std::string& workspace_root,
                                                     const std::optional<std::string>& own_refs) const;

  // Encryption of a workspace's history. Enabling is two calls so that the key is with the
  // user before anything is sealed: enable_encryption answers a new one-time recovery code and
  // writes nothing; confirm_encryption takes the code back, keeps it unlocked and seals (a
  // rerun with the same code finishes an interrupted one). Unlocked codes live in memory only
  // and are wiped when they are dropped.
  git_service::WorkspaceCryptoStatus encryption_status(const std::string& workspace_root) const;
  git_service::EncryptionPreflight encryption_preflight(const std::string& workspace_root) const;
  std::string enable_encryption(const std::string& workspace_root) const;
  void confirm_encryption(const std::string& workspace_root, const std::string& code) const;
  // How far a confirm_encryption running on another thread for the same root has come; zero
  // of zero when none is.
  git_service::SealingProgress sealing_progress(const std::string& workspace_root) const;
  // Later saves are stored readable; the code's key is dropped from the unlocked ones.
  void disable_encryption(const std::string& workspace_root, const std::string& key) const;
  void unlock_encryption(const std::string& recovery_code) const;
  void lock_encryption() const;
  // The id of the key a recovery code opens; answers for any well-formed code, whichever
  // workspace it belongs to.
  std::string encryption_key_id(const std::string& recovery_code) const;

  // History sync with a git remote and its wording, the folder-sync policy and the device
  // records. The token comes with each call that talks to the remote and is passed on only.
  std::optional<git_service::SyncRemote> get_sync_remote(const std::string& workspace_root) const;
  void set_sync_remote(const std::string& workspace_root, const std::string& url, const std::string& username) const;
  void clear_sync_remote(const std::string& workspace_root) const;
  git_service::SyncStatus sync_fetch(const std::string& workspace_root, const std::string& token) const;
  git_service::SyncStatus recorded_sync_status(const std::string& workspace_root) const;
  // Pull and push use the workspace's unlocked key, if any.
  git_service::PullResult sync_pull(const std::string& workspace_root, const std::string& token) const;
  git_service::SyncStatus sync_push(const std::string& workspace_root, const std::string& token) const;
  // Process-wide: the TLS certificates the git library trusts, from one bundle file.
  void configure_tls(const std::string& ca_bundle_path) const;
  std::string describe_sync_error(SyncError kind, const std::string& detail) const;
  std::string describe_sync_status(const git_service::SyncStatus& status) const;
  sync::SyncOutcomeText describe_sync_outcome(const sync::SyncOutcome& outcome) const;
  sync::SyncOutcomeText describe_sync_failure(const std::string& message, bool user_initiated) const;
  std::string describe_conflicted_copies(uint32_t count) const;
  std::string conflicted_copy_explanation() const;
  std::string describe_device_removal_effect() const;
  std::string describe_device_removed() const;
  std::string describe_cannot_remove_this_device() const;
  auto_sync::SyncPlan plan_history_sync(auto_sync::SyncTrigger trigger, const auto_sync::SyncConditions& conditions) const;
  sync::SyncAffordances resolve_sync_affordances(bool has_workspace, bool folder_sharing_enabled,
                                                 bool folder_is_in_synced_location, bool has_configured_remote) const;
  history_pack::DeviceIdentity new_device_identity(const std::string& label) const;
  history_pack::DeviceSummary describe_device(const std::string& refs) const;

  void ask_assistant_stream(std::vector<chat_history::ChatMessage> messages, bool is_planning_mode,
                            std::optional<std::string> api_key,
                            std::shared_ptr<ai::AiStreamCallback> callback) const {
    default_session_->ask_assistant_stream(std::move(messages), is_planning_mode,
                                           std::move(api_key), std::move(callback));
  }
  void summarize_changes(const std::string& workspace_root, const std::string& from_commit,
                         const std::optional<std::string>& to_commit,
                         std::optional<std::string> api_key,
                         std::shared_ptr<ai::AiStreamCallback> callback) const {
    default_session_->summarize_changes(workspace_root, from_commit, to_commit, std::move(api_key),
                                        std::move(callback));
  }
  void cancel_assistant_stream() const { default_session_->cancel_assistant_stream(); }

  // Markdown to sanitised preview HTML with the loaded bibliography, in the style of the
  // `citation_style` preference; renderings of all windows run one at a time.
  std::string convert_and_sanitize(const std::string& markdown) const;
  // An SVG document's picture (or the invalid-SVG warning), else convert_and_sanitize.
  std::string render_preview_body(const std::string& content, DocumentKind kind) const;
  // The user's CSS snippets of the data directory's "snippets" folder.
  std::string preview_snippet_css() const;

  std::vector<publishing::PublishingProfile> get_publishing_profiles() const;
  void add_publishing_profile(const publishing::PublishingProfile& profile) const;
  void update_publishing_profile(const publishing::PublishingProfile& profile) const;
  // Also clears the default profile when it named this one.
  void delete_publishing_profile(const std::string& id) const;
  // None when no default is stored or it names no profile.
  std::optional<publishing::PublishingProfile> default_publishing_profile() const;
  // An id must name a profile; none clears the default.
  void set_default_publishing_profile(const std::optional<std::string>& id) const;

  feedback::FeedbackValidation validate_feedback(const feedback::FeedbackDraft& draft) const;
  // Sends to the `feedback_endpoint` preference, the caller waiting.
  feedback::FeedbackSubmitResult submit_feedback(const feedback::FeedbackDraft& draft) const;
  // Keeps the new report as the pending one, replacing any; never fails.
  error_report::ErrorReport create_error_report(const std::string& error_type, const std::string& error_message,
                                                const std::optional<std::string>& stack_trace,
                                                const std::string& app_version, const std::string& os_info,
                                                const std::optional<std::string>& user_description,
                                                const std::string& component) const;
  // None when there is none or it does not read.
  std::optional<error_report::ErrorReport> get_pending_error_report() const;
  void clear_pending_error_report() const;
  // Only with telemetry on and an endpoint set; the pending report is left for the caller.
  error_report::ReportSubmitResult submit_error_report(const error_report::ErrorReport& report) const;

  // More of the default session's operations.
  void export_html(const std::string& destination_path) const { default_session_->export_html(destination_path); }
  publishing::PublishResult publish_current_document(const std::string& profile_id,
                                                     const std::string& api_key) const {
    return default_session_->publish_current_document(profile_id, api_key);
  }
  std::vector<graph::Backlink> get_backlinks(const std::string& workspace_root,
                                             const std::string& target_path) const {
    return default_session_->get_backlinks(workspace_root, target_path);
  }
  std::vector<tags::TagEntry> get_tag_index(const std::string& workspace_root) const {
    return default_session_->get_tag_index(workspace_root);
  }
  graph::GraphData get_graph_data(graph::GraphScope scope) const { return default_session_->build_graph_data(scope); }
  daily_notes::DailyNoteResult open_or_create_daily_note(const std::string& date_iso, const std::string& date_long,
                                                         const std::string& time) const {
    return default_session_->open_or_create_daily_note(date_iso, date_long, time);
  }
  std::optional<std::string> get_workspace_path() const { return default_session_->get_workspace_root(); }
  void set_workspace_path(const std::string& path) const { default_session_->set_workspace_root(path); }
  workspace::WorkspaceNode get_workspace_tree() const { return default_session_->get_workspace_tree(); }
  std::vector<workspace::WorkspaceNode> search_workspace(const std::string& query) const {
    return default_session_->search_workspace(query);
  }
  std::vector<workspace::ContentSearchResult> search_workspace_content(const std::string& query) const {
    return default_session_->search_workspace_content(query);
  }
  workspace::ContentSearchResults search_workspace_content_ranked(const std::string& query, bool whole_word) const {
    return default_session_->search_workspace_content_ranked(query, whole_word);
  }

  AppState& app() const { return *app_; }
  const std::shared_ptr<session::DocumentSession>& default_session() const {
    return default_session_;
  }

 private:
  WrenCore(std::shared_ptr<AppState> app, std::shared_ptr<session::DocumentSession> session)
      : app_(std::move(app)), default_session_(std::move(session)) {}

  std::shared_ptr<AppState> app_;
  std::shared_ptr<session::DocumentSession> default_session_;
};

}  // namespace wren
