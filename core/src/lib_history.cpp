// The facade's workspace history operations: timeline, search, restore with the re-reading of
// open documents, history repair, and the exchange of history with other devices.
#include <algorithm>
#include <filesystem>

#include "lib.hpp"

namespace wren {
namespace {

namespace fs = std::filesystem;

using crypto::key_pointer;

// Component by component, so "/notes-old" does not lie within "/notes".
bool lies_within(const std::string& path, const std::string& folder) {
  const fs::path file(canonical_or_given_path(path));
  const fs::path root(canonical_or_given_path(folder));
  return std::mismatch(root.begin(), root.end(), file.begin(), file.end()).first == root.end();
}

// A restored file that a window shows without unsaved edits takes the restored text and a new
// baseline, so it neither looks changed outside nor refuses its next save.
void reread_clean_documents(AppState& app, const std::string& workspace_root) {
  for (const auto& session : app.live_sessions()) {
    session->with_document([&](DocumentState& doc) {
      if (!doc.file_path || doc.is_dirty || !lies_within(*doc.file_path, workspace_root)) return;
      auto read = document::read_text_limited(*doc.file_path);
      if (!read) return;
      session->record_disk_baseline(*doc.file_path, read->first);
      doc.content = std::move(read->second);
    });
  }
}

}  // namespace

git_service::WorkspaceHistory WrenCore::get_workspace_history(const std::string& workspace_root) const {
  return app_->history().get_workspace_history(workspace_root);
}

git_service::HistorySearchResults WrenCore::search_history(const std::string& workspace_root, const std::string& query,
                                                           uint32_t max_results) const {
  return app_->history().search_history(workspace_root, query, max_results);
}

std::vector<git_service::OrphanedShadowDir> WrenCore::list_orphaned_shadow_dirs() const {
  return app_->history().list_orphaned_shadow_dirs();
}

void WrenCore::relink_shadow_dir(const std::string& shadow_id, const std::string& new_folder_path) const {
  app_->history().relink_shadow_dir(shadow_id, new_folder_path);
}

git_service::RestorePreview WrenCore::preview_workspace_restore(const std::string& workspace_root,
                                                                const std::string& commit_hash) const {
  // The key copy lives only for the call and is wiped when it ends.
  std::optional<crypto::MasterKey> key = key_for_folder(*app_, workspace_root);
  return app_->history().preview_workspace_restore(workspace_root, commit_hash, key_pointer(key));
}

git_service::RestoreSummary WrenCore::restore_workspace_to_commit(const std::string& workspace_root,
                                                                  const std::string& commit_hash) const {
  // While it lives, no session reports the restore's own writes as outside changes.
  RestoreGuard running(*app_);
  git_service::RestoreSummary summary;
  {
    std::optional<crypto::MasterKey> key = key_for_folder(*app_, workspace_root);
    summary = app_->history().restore_workspace_to_commit(workspace_root, commit_hash, key_pointer(key));
  }
  reread_clean_documents(*app_, workspace_root);
  return summary;
}

void WrenCore::set_this_device(const history_pack::DeviceIdentity& identity) const {
  app_->history().set_this_device(identity);
}

std::optional<history_pack::HistoryExport> WrenCore::export_history(
    const std::string& workspace_root, const history_pack::DeviceIdentity& identity,
    const std::optional<std::string>& existing_own_refs) const {
  {
    // Nothing leaves this device in the clear once the workspace is sealed anywhere.
    std::optional<crypto::MasterKey> key = key_for_folder(*app_, workspace_root);
    app_->history().join_workspace_seal(workspace_root, key_pointer(key));
  }
  return app_->history().export_history(workspace_root, identity, existing_own_refs);
}

history_pack::ImportSummary WrenCore::import_history(const std::string& workspace_root, const std::string& pack,
                                                     const std::string& refs) const {
  std::optional<crypto::MasterKey> key = key_for_folder(*app_, workspace_root);
  return app_->history().import_history(workspace_root, pack, refs, key_pointer(key));
}

uint32_t WrenCore::forget_device(const std::string& workspace_root, const std::string& device_id) const {
  return app_->history().forget_device(workspace_root, device_id);
}

std::optional<int64_t> WrenCore::newest_unexported_commit_at(const std::string& workspace_root,
                                                             const std::optional<std::string>& own_refs) const {
  return app_->history().newest_unexported_commit_at(workspace_root, own_refs);
}

}  // namespace wren
