// One seal for every device of a workspace: the marker this device sees beyond its own folders
// (the remote's branches as last fetched, other devices' histories brought in by folder sync),
// and joining that seal before anything of this device's leaves it.
#include "error.hpp"
#include "git_service/folder_key.hpp"
#include "git_service/git_service.hpp"
#include "git_service/history_pack.hpp"
#include "git_service/marker.hpp"

namespace wren::git_service {
namespace fs = std::filesystem;
namespace marker = crypto::marker;
namespace {

std::optional<marker::EncryptionMarker> active_marker_at(git_repository* repo, const git_oid& id) {
  git_commit* raw = nullptr;
  if (git_commit_lookup(&raw, repo, &id) != 0) return std::nullopt;
  Commit commit(raw);
  std::optional<marker::EncryptionMarker> found;
  try {
    found = marker::read_marker_at(repo, commit.get());
  } catch (const WrenError&) {
    return std::nullopt;  // a marker that cannot be read seals nothing
  }
  if (found && marker::is_active(*found)) return found;
  return std::nullopt;
}

// The first active marker at the tip of a reference matching `glob`.
std::optional<marker::EncryptionMarker> active_marker_of_refs(git_repository* repo, const std::string& glob) {
  git_reference_iterator* raw_iterator = nullptr;
  if (git_reference_iterator_glob_new(&raw_iterator, repo, glob.c_str()) != 0) return std::nullopt;
  ReferenceIterator iterator(raw_iterator);
  git_reference* raw = nullptr;
  while (git_reference_next(&raw, iterator.get()) == 0) {
    Reference ref(raw);
    const git_oid* target = git_reference_target(ref.get());
    if (!target) continue;
    if (auto found = active_marker_at(repo, *target)) return found;
  }
  return std::nullopt;
}

}  // namespace

std::optional<marker::EncryptionMarker> GitService::remote_seal(const fs::path& canonical_root) const {
  std::optional<marker::EncryptionMarker> found;
  for_each_history(encryption_folders(canonical_root), [&](const fs::path&, git_repository* repo) {
    found = active_marker_of_refs(repo, std::string(TRACKING_PREFIX) + "*");
    return !found;
  });
  return found;
}

std::optional<marker::EncryptionMarker> GitService::imported_seal(const fs::path& canonical_root) const {
  if (!fs::exists(imported_dir_for(canonical_root) / "HEAD")) return std::nullopt;
  try {
    Repository repo = open_imported_repo(canonical_root);
    return active_marker_of_refs(repo.get(), std::string(history_pack::DEVICE_REF_PREFIX) + "*");
  } catch (const WrenError&) {
    return std::nullopt;
  }
}

std::optional<marker::EncryptionMarker> GitService::seal_beyond_this_device(const fs::path& canonical_root) const {
  if (auto found = remote_seal(canonical_root)) return found;
  return imported_seal(canonical_root);
}

bool GitService::holds_history_in_the_clear(const fs::path& canonical_root) const {
  std::optional<Repository> root_repo = open_if_present(canonical_root);
  auto root_marker = root_repo ? marker::read_marker(root_repo->get()) : std::nullopt;
  return !(root_marker && marker::is_active(*root_marker));
}

void GitService::join_workspace_seal(const fs::path& canonical_root, const crypto::MasterKey* key) {
  auto seal = seal_beyond_this_device(canonical_root);
  if (!seal || !holds_history_in_the_clear(canonical_root)) return;
  if (!key) throw WrenError::generic(std::string(LOCKED));
  marker::check_key(*seal, *key);
  confirm_encryption(canonical_root.string(), *key);
}

}  // namespace wren::git_service
