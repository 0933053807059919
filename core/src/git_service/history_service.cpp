/*
 * Puts GitService behind the services::HistoryService interface, so that callers holding the
 * pointer from make_history_service depend on the interface alone. Each method hands its arguments
 * to the one GitService the object owns and returns the answer unchanged; only join_workspace_seal
 * alters an argument on the way. Nothing is caught, cached or locked here, so exceptions reach the
 * caller as thrown, and calls from several threads get whatever protection GitService itself
 * gives.
 */
#include "git_service/history_service.hpp"

#include "git_service/git_service.hpp"

namespace wren::git_service {
namespace {

class GitHistoryService final : public services::HistoryService {
 public:
  explicit GitHistoryService(const std::string& app_data_dir) : service_(app_data_dir) {}

  // The key pointer is handed on unchecked here and in the other methods that take one, so a null
  // key arrives in GitService as null.
  std::string commit_file(const std::string& path, const std::string& message, const crypto::MasterKey* key,
                          const std::string& workspace_root) override {
    return service_.commit_file(path, message, key, workspace_root);
  }
  // The bytes are only viewed, not copied, by this layer, so the caller's buffer must stay alive
  // and unchanged until the call returns.
  std::string commit_saved(const std::string& path, std::string_view bytes, const std::string& message,
                           const crypto::MasterKey* key, const std::string& workspace_root) override {
    return service_.commit_saved(path, bytes, message, key, workspace_root);
  }
  std::optional<std::string> key_id_for_file(const std::string& path) override {
    return service_.key_id_for_file(path);
  }
  // Forwards to a method of another name, history_key_id, and asks by folder, where
  // key_id_for_file asks by file path.
  std::optional<std::string> encryption_key_id(const std::string& folder) override {
    return service_.history_key_id(folder);
  }
  GitHistoryResult get_file_log(const std::string& path) override {
    return service_.get_file_log(path);
  }
  std::string get_file_content_at_commit(const std::string& path, const std::string& commit_hash,
                                         const crypto::MasterKey* key) override {
    return service_.get_file_content_at_commit(path, commit_hash, key);
  }
  void revert_file_to_commit(const std::string& path, const std::string& commit_hash,
                             const crypto::MasterKey* key) override {
    service_.revert_file_to_commit(path, commit_hash, key);
  }

  WorkspaceHistory get_workspace_history(const std::string& workspace_root) override {
    return service_.get_workspace_history(workspace_root);
  }
  // A query that lower-cases to nothing gives no hits. The cut to max_results comes after sorting
  // newest first, so 5 hits with a limit of 3 leave the 3 newest and set truncated, which a capped
  // history walk sets too. Every hit is compared with the file on disk before the cut, so a small
  // limit does not save that reading.
  HistorySearchResults search_history(const std::string& workspace_root, const std::string& query,
                                      uint32_t max_results) override {
    return service_.search_history(workspace_root, query, max_results);
  }
  RestorePreview preview_workspace_restore(const std::string& workspace_root, const std::string& commit_hash,
                                           const crypto::MasterKey* key) override {
    return service_.preview_workspace_restore(workspace_root, commit_hash, key);
  }
  // Takes the same three arguments as the preview but not the preview's result, so nothing at this
  // level ties the two together: files changed between the calls may make the restore differ from
  // what was previewed.
  RestoreSummary restore_workspace_to_commit(const std::string& workspace_root, const std::string& commit_hash,
                                             const crypto::MasterKey* key) override {
    return service_.restore_workspace_to_commit(workspace_root, commit_hash, key);
  }
  DiffSummaryInput diff_summary_input(const std::string& workspace_root, const std::string& from_commit,
                                      const std::optional<std::string>& to_commit) override {
    return service_.diff_summary_input(workspace_root, from_commit, to_commit);
  }
  std::vector<OrphanedShadowDir> list_orphaned_shadow_dirs() override {
    return service_.list_orphaned_shadow_dirs();
  }
  void relink_shadow_dir(const std::string& shadow_id, const std::string& new_folder_path) override {
    service_.relink_shadow_dir(shadow_id, new_folder_path);
  }
  // The other methods pass the workspace root as given; this one resolves it first, so GitService
  // receives the canonical path and callers of the interface need not prepare it. If canonicalize
  // throws, the service is not called.
  void join_workspace_seal(const std::string& workspace_root, const crypto::MasterKey* key) override {
    service_.join_workspace_seal(canonicalize(workspace_root, "canonicalize"), key);
  }
  void set_this_device(const history_pack::DeviceIdentity& identity) override { service_.set_this_device(identity); }
  // When the result has reissued_identity set, its device_id differs from the id passed in, so a
  // caller has to name the files from the result and not from its own identity.
  std::optional<history_pack::HistoryExport> export_history(
      const std::string& workspace_root, const history_pack::DeviceIdentity& identity,
      const std::optional<std::string>& existing_own_refs) override {
    return service_.export_history(workspace_root, identity, existing_own_refs);
  }
  // Pack and refs are both plain strings, so swapping them would still compile; the pack comes
  // first.
  history_pack::ImportSummary import_history(const std::string& workspace_root, const std::string& pack,
                                             const std::string& refs, const crypto::MasterKey* key) override {
    return service_.import_history(workspace_root, pack, refs, key);
  }
  uint32_t forget_device(const std::string& workspace_root, const std::string& device_id) override {
    return service_.forget_device(workspace_root, device_id);
  }
  // An absent own_refs is passed on as absent and stays distinct from an empty string.
  std::optional<int64_t> newest_unexported_commit_at(const std::string& workspace_root,
                                                     const std::optional<std::string>& own_refs) override {
    return service_.newest_unexported_commit_at(workspace_root, own_refs);
  }
  std::optional<SyncRemote> get_sync_remote(const std::string& workspace_root) override {
    return service_.get_sync_remote(workspace_root);
  }
  void set_sync_remote(const std::string& workspace_root, const std::string& url, const std::string& username) override {
    service_.set_sync_remote(workspace_root, url, username);
  }
  void clear_sync_remote(const std::string& workspace_root) override { service_.clear_sync_remote(workspace_root); }
  // The token comes with each call that needs it and is not kept in this class; set_sync_remote
  // takes only the URL and user name.
  SyncStatus sync_fetch(const std::string& workspace_root, const std::string& token) override {
    return service_.sync_fetch(workspace_root, token);
  }
  // Needs no token, so a caller can ask for it without having credentials at hand.
  SyncStatus recorded_sync_status(const std::string& workspace_root) override {
    return service_.recorded_sync_status(workspace_root);
  }
  PullResult sync_pull(const std::string& workspace_root, const std::string& token,
                       const crypto::MasterKey* key) override {
    return service_.sync_pull(workspace_root, token, key);
  }
  SyncStatus sync_push(const std::string& workspace_root, const std::string& token,
                       const crypto::MasterKey* key) override {
    return service_.sync_push(workspace_root, token, key);
  }

  WorkspaceCryptoStatus encryption_status(const std::string& workspace_root) override {
    return service_.encryption_status(workspace_root);
  }
  EncryptionPreflight encryption_preflight(const std::string& workspace_root) override {
    return service_.encryption_preflight(workspace_root);
  }
  // The new key is returned by value and this class keeps no copy. The caller has to hold on to
  // it, because checking, confirming and disabling encryption each ask for it again, by reference,
  // so there it cannot be left out.
  crypto::MasterKey enable_encryption(const std::string& workspace_root) override {
    return service_.enable_encryption(workspace_root);
  }
  void check_encryption_key(const std::string& workspace_root, const crypto::MasterKey& key) override {
    service_.check_encryption_key(workspace_root, key);
  }
  // The callback is passed by reference and an empty one is not replaced, so whatever it captures
  // must live at least until this call returns.
  void confirm_encryption(const std::string& workspace_root, const crypto::MasterKey& key,
                          const std::function<void(const git_service::SealingProgress&)>& report) override {
    service_.confirm_encryption(workspace_root, key, report);
  }
  void disable_encryption(const std::string& workspace_root, const crypto::MasterKey& key) override {
    service_.disable_encryption(workspace_root, key);
  }

 private:
  // Held by value, so it is built with the adapter, serves all its methods and is destroyed with
  // it.
  GitService service_;
};

}  // namespace

// Each call builds a separate GitService, even for the same directory. Callers that are to share
// one instance must share the returned pointer; the service goes away with the last copy of it.
std::shared_ptr<services::HistoryService> make_history_service(const std::string& app_data_dir) {
  return std::make_shared<GitHistoryService>(app_data_dir);
}

}  // namespace wren::git_service
