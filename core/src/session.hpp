// One window's document session: its document, the disk baseline, the workspace root and the
// request state of its assistant streams, over the state every session shares.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/mod.hpp"
#include "chat_history.hpp"
#include "crypto/key.hpp"
#include "daily_notes.hpp"
#include "document.hpp"
#include "error.hpp"
#include "external_change.hpp"
#include "git_service/log_records.hpp"
#include "graph.hpp"
#include "graph_data.hpp"
#include "locks.hpp"
#include "merge3.hpp"
#include "publishing/mod.hpp"
#include "tags.hpp"
#include "workspace.hpp"

namespace wren {

struct AppState;

namespace session {

// What a merge of an outside change works from, gathered under the document lock.
struct MergeInputs {
  std::string path;
  std::string base;  // the baseline's text
  std::string disk_bytes;
  std::string disk_text;
};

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

  // Loads the file and claims it for this session (AlreadyOpen when another session shows it);
  // a session shows at most one file, so its other claims end.
  void open_file(const std::string& path);
  // An empty, unsaved Markdown document; every claim of this session ends.
  void new_file();
  // Writes the open file unless another program changed it since this core last read or wrote
  // it (FileChangedOnDisk), then commits it as "Auto-save".
  void save_file();
  void save_as(const std::string& path);
  // Marks the document dirty even when the text is the same.
  void set_content(std::string content);
  DocumentState get_document_state();
  // Copies no text: asked on every preview render.
  DocumentKind get_document_kind();

  // Read-only; never fails.
  DiskChange check_disk_change();
  // Takes the disk version, recording it in the history, and drops local edits.
  DocumentState reload_from_disk();
  // Keeps the local text and records the disk version, so the next save overwrites it.
  void acknowledge_disk_change();

  git_service::GitHistoryResult get_git_history();
  std::string get_git_content_at_commit(const std::string& commit_hash);
  void revert_current_file_to_commit(const std::string& commit_hash);
  // Saves, then commits with the caller's message; a failing commit is the call's failure.
  std::string commit_current_file(const std::string& message);

  // Steps shared by the document operations; callers hold the document lock.
  void record_disk_baseline(const std::string& path, std::string_view bytes);
  // FileChangedOnDisk when the file at `path` no longer matches this session's baseline for it.
  // Otherwise what was read (the file the save may replace), or none when this session has no
  // baseline for that file and so nothing to guard.
  std::optional<file_io::FileView> check_unchanged_on_disk(const std::string& path);
  // Before a save as replaces a document that is not this session's file: records its current
  // version in the history (as a revert does) and answers what was read, to guard the write.
  std::optional<file_io::FileView> record_before_replacing(const std::string& path);
  // Writes the document to `path`; with a view from check_unchanged_on_disk, only over the file
  // that view read (FileChangedOnDisk when another program put another file there meanwhile).
  void write_guarded(DocumentState& doc, const std::string& path,
                     const std::optional<file_io::FileView>& seen);
  // Commits `bytes` (what was just written or read) when given, else the file as it is on disk;
  // a failure is logged as a warning naming `logged_message` and otherwise dropped, for commits
  // that only record what happened.
  void commit_recording(const std::string& path, const std::string& message,
                        std::string_view logged_message,
                        std::optional<std::string_view> bytes = std::nullopt);
  // The workspace the session's commits belong to; empty when none is set.
  std::string workspace_root_text();
  // The unlocked key a commit of `path` in the workspace `root` needs, if any.
  std::optional<crypto::MasterKey> commit_key(const std::string& path, const std::string& root);

  // Runs `body` on the document under its lock. A declared error (WrenError) leaves the lock
  // usable and reaches the caller after the lock is released; any other failure poisons it.
  template <class Body>
  auto with_document(Body&& body) {
    std::optional<WrenError> declared;
    {
      auto held = document.lock();
      try {
        return body(*held);
      } catch (const WrenError& error) {
        declared = error;
      }
    }
    throw *declared;
  }

  // An operation on the document takes this lock first and holds it throughout; the other locks
  // below are taken inside it one at a time.
  PoisoningLock<DocumentState> document;
  PoisoningLock<std::optional<DiskBaseline>> baseline;
  PoisoningLock<std::optional<std::string>> workspace_root;

  // Starts an assistant chat about the document; `messages` is the conversation so far. Returns
  // at once: results arrive through the callback, on the request thread, except a refusal
  // (a key the provider needs is missing), which arrives before the call returns.
  void ask_assistant_stream(std::vector<chat_history::ChatMessage> messages, bool is_planning_mode,
                            std::optional<std::string> api_key,
                            std::shared_ptr<ai::AiStreamCallback> callback);
  // Streams a summary of the changes between two commits of the workspace's history. Refusals,
  // "No changes." and the truncation notice arrive on the caller's thread.
  void summarize_changes(const std::string& workspace_root, const std::string& from_commit,
                         const std::optional<std::string>& to_commit,
                         std::optional<std::string> api_key,
                         std::shared_ptr<ai::AiStreamCallback> callback);
  // Ends the running chat or summary of this session silently.
  void cancel_assistant_stream() { cancel_flag->exchange(true); }

  // Shared with the request threads: a set flag or a generation past a request's own ends it.
  const std::shared_ptr<std::atomic<bool>> cancel_flag;
  const std::shared_ptr<std::atomic<uint64_t>> generation;

  // Merges an outside change into the document when no part was changed on both sides.
  merge3::MergeOutcome merge_disk_change();
  // What the merge window shows; changes nothing. NothingToMerge when there is nothing to merge.
  merge3::MergeSession begin_outside_change_merge();
  // Installs the window's result over the disk version named by `disk_sha256`; FileChangedOnDisk
  // when the file no longer holds that version.
  DocumentState finish_outside_change_merge(const std::string& result,
                                            const std::string& disk_sha256);

  // Publishes the open document, unsaved edits included, to the profile's blog with the key
  // given; the caller waits for the blog's answer.
  publishing::PublishResult publish_current_document(const std::string& profile_id,
                                                     const std::string& api_key);
  // Writes the document as one standalone HTML page; the document itself is not saved.
  void export_html(const std::string& destination_path);

  // This window's folder. Setting it also stores it as the folder a new window opens in.
  std::optional<std::string> get_workspace_root();
  void set_workspace_root(const std::string& path);
  workspace::WorkspaceNode get_workspace_tree();
  // One folder of the tree as get_workspace_tree lists it, with or without what its folders hold.
  workspace::WorkspaceNode get_workspace_folder(const std::string& folder_path, bool with_subfolders);
  std::vector<workspace::WorkspaceNode> search_workspace(const std::string& query);
  std::vector<workspace::ContentSearchResult> search_workspace_content(const std::string& query);
  workspace::ContentSearchResults search_workspace_content_ranked(const std::string& query,
                                                                  bool whole_word);
  daily_notes::DailyNoteResult open_or_create_daily_note(const std::string& date_iso,
                                                         const std::string& date_long,
                                                         const std::string& time);

  // Backlinks, tags and the graph read the open document's unsaved text in place of its file.
  std::vector<graph::Backlink> get_backlinks(const std::string& workspace_root,
                                             const std::string& target_path);
  std::vector<tags::TagEntry> get_tag_index(const std::string& workspace_root);
  graph::GraphData build_graph_data(graph::GraphScope scope);
  graph::GraphData get_graph_data(graph::GraphScope scope) { return build_graph_data(scope); }

  // Test seam: runs after each merge made without the document lock, before the re-check.
  std::function<void()> after_unlocked_merge;

 private:
  // Clears the cancel flag and takes the next generation: older requests end at their next look.
  ai::StreamCancellation supersede();

  // The caller holds the document lock.
  // The root, or Generic `missing_message` when this window has none.
  std::string require_workspace_root(const char* missing_message);
  // A copy of the open document's path and text, taken under the document lock.
  struct LiveCopy {
    std::optional<std::string> path;
    std::string text;
  };
  LiveCopy copy_live_document();

  std::optional<MergeInputs> outside_change_merge_inputs(const DocumentState& state);
  // Records the disk version in the history and installs `merged` over it (document lock held).
  void adopt_merged_text(DocumentState& state, const MergeInputs& inputs, std::string merged);

  std::shared_ptr<AppState> app_;
  uint64_t id_;
};

}  // namespace session
}  // namespace wren
