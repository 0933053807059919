// The services the facade hands work to, as small interfaces: the real ones plug in here and
// tests put fakes in their place, without the callers changing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/mod.hpp"
#include "chat_history.hpp"
#include "citations/render.hpp"
#include "crypto/key.hpp"
#include "error_report.hpp"
#include "feedback.hpp"
#include "git_service/history_pack.hpp"
#include "git_service/log_records.hpp"
#include "git_service/sync.hpp"
#include "git_service/workspace_records.hpp"
#include "markdown_pipeline.hpp"
#include "publishing/mod.hpp"

namespace wren {

// The loaded bibliography, if any, with the citation style to render it in.
struct CitationContext {
  std::optional<citations::Bibliography> bibliography;
  citations::CslStyle style;
};

namespace services {

// The version history: the shadow repositories under the data directory's "history" folder.
class HistoryService {
 public:
  virtual ~HistoryService() = default;
  // Commits the file as it now is on disk into the shadow repository of its folder; answers the
  // commit's hash. `key` is present when the file's history is encrypted and its key unlocked.
  // `workspace_root` is the workspace the file is saved in (empty: none): a folder new to an
  // encrypted workspace is sealed under `key` before its first commit.
  virtual std::string commit_file(const std::string& path, const std::string& message,
                                  const crypto::MasterKey* key, const std::string& workspace_root) = 0;
  // Commits `bytes`, the bytes just written to or read from the file, rather than a new reading
  // of the path (which another program may have replaced since). By default a new reading.
  virtual std::string commit_saved(const std::string& path, std::string_view bytes,
                                   const std::string& message, const crypto::MasterKey* key,
                                   const std::string& workspace_root);
  // The id of the history key recorded for the file's history, if any, also once encryption
  // was turned off: the versions sealed until then still need it.
  virtual std::optional<std::string> key_id_for_file(const std::string& path) = 0;
  // The same for a workspace folder's history; throws WrenError when it cannot be read.
  virtual std::optional<std::string> encryption_key_id(const std::string& folder) = 0;

  // A file's timeline, its text at a commit, and writing that text back over the file (no commit).
  // A history built without these reports an unexpected failure rather than an answer.
  virtual git_service::GitHistoryResult get_file_log(const std::string& path);
  virtual std::string get_file_content_at_commit(const std::string& path,
                                                 const std::string& commit_hash,
                                                 const crypto::MasterKey* key);
  virtual void revert_file_to_commit(const std::string& path, const std::string& commit_hash,
                                     const crypto::MasterKey* key);

  // The workspace-wide history: its timeline and search, restoring it to a commit of that
  // timeline, the change-summary input between two of its points, and its repair.
  virtual git_service::WorkspaceHistory get_workspace_history(const std::string& workspace_root);
  virtual git_service::HistorySearchResults search_history(const std::string& workspace_root,
                                                           const std::string& query, uint32_t max_results);
  virtual git_service::RestorePreview preview_workspace_restore(const std::string& workspace_root,
                                                                const std::string& commit_hash,
                                                                const crypto::MasterKey* key);
  virtual git_service::RestoreSummary restore_workspace_to_commit(const std::string& workspace_root,
                                                                  const std::string& commit_hash,
                                                                  const crypto::MasterKey* key);
  virtual git_service::DiffSummaryInput diff_summary_input(const std::string& workspace_root,
                                                           const std::string& from_commit,
                                                           const std::optional<std::string>& to_commit);
  virtual std::vector<git_service::OrphanedShadowDir> list_orphaned_shadow_dirs();
  virtual void relink_shadow_dir(const std::string& shadow_id, const std::string& new_folder_path);

  // The device whose commits name it (their committer) and whose versions the timelines leave
  // unnamed.
  virtual void set_this_device(const history_pack::DeviceIdentity& identity);
  // History exchange with other devices through the workspace folder.
  // Seals this device's history under `key` when the workspace is sealed beyond it (a remote,
  // another device) and this device still holds it in the clear; without the key, refused.
  virtual void join_workspace_seal(const std::string& workspace_root, const crypto::MasterKey* key);
  virtual std::optional<history_pack::HistoryExport> export_history(const std::string& workspace_root,
                                                                    const history_pack::DeviceIdentity& identity,
                                                                    const std::optional<std::string>& existing_own_refs);
  // `key` is the workspace's unlocked key, if any: an encrypted workspace stores what arrives sealed.
  virtual history_pack::ImportSummary import_history(const std::string& workspace_root, const std::string& pack,
                                                     const std::string& refs, const crypto::MasterKey* key);
  virtual uint32_t forget_device(const std::string& workspace_root, const std::string& device_id);
  virtual std::optional<int64_t> newest_unexported_commit_at(const std::string& workspace_root,
                                                             const std::optional<std::string>& own_refs);

  // Encryption of a workspace's history under one key. Enabling is two steps: a new key that
  // writes nothing, then the sealing under the key the user now holds.
  virtual git_service::WorkspaceCryptoStatus encryption_status(const std::string& workspace_root);
  virtual git_service::EncryptionPreflight encryption_preflight(const std::string& workspace_root);
  virtual crypto::MasterKey enable_encryption(const std::string& workspace_root);
  virtual void check_encryption_key(const std::string& workspace_root, const crypto::MasterKey& key);
  virtual void confirm_encryption(const std::string& workspace_root, const crypto::MasterKey& key,
                                  const std::function<void(const git_service::SealingProgress&)>& report);
  virtual void disable_encryption(const std::string& workspace_root, const crypto::MasterKey& key);

  // History sync with a git remote; the token is passed on and never kept.
  virtual std::optional<git_service::SyncRemote> get_sync_remote(const std::string& workspace_root);
  virtual void set_sync_remote(const std::string& workspace_root, const std::string& url, const std::string& username);
  virtual void clear_sync_remote(const std::string& workspace_root);
  virtual git_service::SyncStatus sync_fetch(const std::string& workspace_root, const std::string& token);
  virtual git_service::SyncStatus recorded_sync_status(const std::string& workspace_root);
  virtual git_service::PullResult sync_pull(const std::string& workspace_root, const std::string& token,
                                            const crypto::MasterKey* key);
  virtual git_service::SyncStatus sync_push(const std::string& workspace_root, const std::string& token,
                                            const crypto::MasterKey* key);
};

// Markdown and SVG to preview HTML.
class MarkdownRenderer {
 public:
  virtual ~MarkdownRenderer() = default;
  // The sanitised HTML body; with no bibliography the citation syntax passes through untouched.
  virtual std::string markdown_to_html(std::string_view markdown,
                                       markdown_pipeline::RenderTarget target,
                                       const citations::Bibliography* bibliography,
                                       std::optional<citations::CslStyle> style) = 0;
  // The picture of a valid SVG document, otherwise the invalid-SVG warning.
  virtual std::string render_svg_document(std::string_view svg) = 0;
};

// Starts the request threads of assistant chats and change summaries. Each call returns at once;
// the thread streams to the callback until it ends, fails, or sees its cancellation. A thread
// that cannot be started is an unexpected failure of the call.
class AiRequestSpawner {
 public:
  virtual ~AiRequestSpawner() = default;
  // `messages` starts with the system message.
  virtual void spawn_assistant_stream_thread(std::string endpoint, std::string model,
                                             std::vector<chat_history::ChatMessage> messages,
                                             std::optional<std::string> api_key,
                                             std::shared_ptr<ai::AiStreamCallback> callback,
                                             ai::StreamCancellation cancellation) = 0;
  // `messages` is the one user message holding the summary prompt.
  virtual void spawn_summarize_changes_thread(std::string endpoint, std::string model,
                                              std::vector<chat_history::ChatMessage> messages,
                                              std::optional<std::string> api_key,
                                              std::shared_ptr<ai::AiStreamCallback> callback,
                                              ai::StreamCancellation cancellation) = 0;
};

// Publishes a note to its profile's blog, the caller waiting; uses only the key it is given.
class PublishingService {
 public:
  virtual ~PublishingService() = default;
  virtual publishing::PublishResult publish_document(const CitationContext& citations,
                                                     const publishing::PublishingProfile& profile,
                                                     const std::string& title,
                                                     const std::string& markdown,
                                                     const std::string& api_key) = 0;
};

// Sends feedback and error reports, the caller waiting; failures arrive inside the results.
class FeedbackService {
 public:
  virtual ~FeedbackService() = default;
  virtual feedback::FeedbackSubmitResult submit_feedback(const std::string& endpoint,
                                                         const feedback::FeedbackDraft& draft) = 0;
  virtual error_report::ReportSubmitResult submit_error_report(
      const std::string& endpoint, const error_report::ErrorReport& report) = 0;
};

// Every service the core uses. A member stays empty until its service is built; no facade call
// that needs an empty one is offered meanwhile.
struct Services {
  std::shared_ptr<HistoryService> history;
  std::shared_ptr<MarkdownRenderer> renderer;
  std::shared_ptr<AiRequestSpawner> ai;
  std::shared_ptr<PublishingService> publishing;
  std::shared_ptr<FeedbackService> feedback;
};

// The services built into the core, for the given application-data directory.
Services built_in(const std::string& app_data_dir);

}  // namespace services
}  // namespace wren
