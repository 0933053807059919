// How a folder's remote branch stands to this device's seal, and the sealed copy of a remote
// branch that is still in the clear.
#include "error.hpp"
#include "git_service/git_service.hpp"
#include "git_service/marker.hpp"
#include "git_service/seal_history.hpp"

namespace wren::git_service {
namespace marker = crypto::marker;
namespace {

bool sealed_at(git_repository* repo, const git_commit* commit) {
  auto found = marker::read_marker_at(repo, commit);
  return found && marker::is_active(*found);
}

}  // namespace

RemoteStanding remote_standing(git_repository* repo, std::string_view key) {
  auto remote_id = remote_tracking_target(repo, key);
  Commit head = head_commit(repo);
  if (!remote_id || !head) return RemoteStanding::Alike;
  git_commit* raw = nullptr;
  if (git_commit_lookup(&raw, repo, &*remote_id) != 0) return RemoteStanding::Alike;
  Commit remote(raw);
  const bool remote_sealed = sealed_at(repo, remote.get());
  const bool local_sealed = sealed_at(repo, head.get());
  if (remote_sealed && !local_sealed) return RemoteStanding::SealedOverClear;
  if (local_sealed && !remote_sealed) return RemoteStanding::ClearUnderSeal;
  return RemoteStanding::Alike;
}

SealedRemote seal_plain_remote(git_repository* repo, const git_oid& remote_tip, const crypto::MasterKey* key) {
  if (!key) throw WrenError::generic(std::string(SYNC_NO_KEY));
  if (auto found = marker::read_marker(repo)) marker::check_key(*found, *key);
  // Blobs an earlier encryption sealed under this key stay as they are, as when this device sealed.
  marker::HistorySealer sealer(repo, *key, true);
  marker::SealedHistory sealed = sealer.seal_history_from(remote_tip);
  if (!sealed.tip) throw WrenError::generic("the remote branch holds no commit to seal");
  SealedRemote result{*sealed.tip, false};
  Commit head = head_commit(repo);
  if (head) {
    const git_oid* head_id = git_commit_id(head.get());
    result.held = git_oid_equal(head_id, &result.copy) || git_graph_descendant_of(repo, head_id, &result.copy) == 1;
  }
  return result;
}

}  // namespace wren::git_service
