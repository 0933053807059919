// What the workspace-wide history queries hand out: the merged timeline, search hits, restore
// plans and summaries, change-summary input, orphaned histories and the encryption state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wren::git_service {

// One commit of the merged timeline. `hash` is "<40 hex>#<folder>", opaque to callers.
struct WorkspaceCommit {
  std::string hash;
  int64_t timestamp = 0;
  std::string message;
  uint32_t files_changed = 0;
  std::vector<std::string> sample_paths;
  std::string folder;  // relative to the workspace root; empty for the root itself
  std::optional<std::string> device_label;  // none: made on this device
  bool operator==(const WorkspaceCommit&) const = default;
};

struct WorkspaceHistory {
  std::vector<WorkspaceCommit> commits;  // newest first
  bool truncated = false;
  bool operator==(const WorkspaceHistory&) const = default;
};

struct HistorySearchHit {
  std::string file_path;
  std::string commit_hash;  // plain 40-digit id
  int64_t commit_timestamp = 0;
  uint32_t line_number = 0;
  std::string snippet;
  bool deleted_since = false;
  bool operator==(const HistorySearchHit&) const = default;
};

struct HistorySearchResults {
  std::vector<HistorySearchHit> hits;
  bool truncated = false;
  bool operator==(const HistorySearchResults&) const = default;
};

// Wire order 1 to 4.
enum class RestoreAction : uint8_t { WillOverwrite = 1, WillRecreate, WillBeLeftAlone, Unchanged };

struct RestorePreviewEntry {
  std::string path;
  RestoreAction action = RestoreAction::Unchanged;
  bool operator==(const RestorePreviewEntry&) const = default;
};

struct RestorePreview {
  std::vector<RestorePreviewEntry> entries;
  uint32_t overwrite_count = 0;
  uint32_t recreate_count = 0;
  uint32_t left_alone_count = 0;
  bool operator==(const RestorePreview&) const = default;
};

struct RestoreSummary {
  std::vector<std::string> overwritten_paths;
  std::vector<std::string> recreated_paths;
  std::vector<std::string> left_alone_paths;
  bool auto_committed_dirty_files = false;
  bool operator==(const RestoreSummary&) const = default;
};

struct DiffSummaryInput {
  std::string unified_diff;
  uint32_t files_changed = 0;
  uint32_t insertions = 0;
  uint32_t deletions = 0;
  bool truncated = false;
  bool operator==(const DiffSummaryInput&) const = default;
};

// Whether some folder of a workspace carries an active encryption marker, and its key id.
struct WorkspaceCryptoStatus {
  bool encrypted = false;
  std::optional<std::string> key_id;
  bool operator==(const WorkspaceCryptoStatus&) const = default;
};

// What enabling encryption would do, told before the user agrees: the versions it seals and
// whether a readable copy was pushed to a sync remote before.
struct EncryptionPreflight {
  uint32_t versions_to_reseal = 0;
  bool already_pushed = false;
  bool operator==(const EncryptionPreflight&) const = default;
};

// How far a sealing run has come, in versions: every version of the folders not sealed when it
// began (plus any saved into them meanwhile). Both zero while nothing is being sealed.
struct SealingProgress {
  uint32_t sealed = 0;
  uint32_t total = 0;
  bool operator==(const SealingProgress&) const = default;
};

struct OrphanedShadowDir {
  std::string shadow_id;
  std::string recorded_path;
  uint32_t commit_count = 0;
  int64_t last_commit_timestamp = 0;
  bool operator==(const OrphanedShadowDir&) const = default;
};

}  // namespace wren::git_service
