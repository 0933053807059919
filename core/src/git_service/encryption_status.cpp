// The encryption state queries the facade uses to find the unlocked key a call needs.
#include <algorithm>

#include "error.hpp"
#include "git_service/git_service.hpp"
#include "git_service/marker.hpp"

namespace wren::git_service {
namespace fs = std::filesystem;

std::vector<crypto::marker::EncryptionMarker> GitService::workspace_markers(
    const std::filesystem::path& canonical_root) const {
  std::vector<crypto::marker::EncryptionMarker> markers;
  // The root's own repository counts too: it marks a workspace without a root document.
  for_each_history(encryption_folders(canonical_root), [&](const fs::path&, git_repository* repo) {
    if (auto marker = crypto::marker::read_marker(repo)) markers.push_back(std::move(*marker));
    return true;
  });
  return markers;
}

// A history sealed on the remote or by another device is this workspace's too: this device
// seals under that key before anything of it leaves, so it is encrypted (and locked without
// the key) here as well.
WorkspaceCryptoStatus GitService::encryption_status(const std::string& workspace_root) const {
  const fs::path root = canonicalize(workspace_root, "canonicalize");
  for (const auto& marker : workspace_markers(root)) {
    if (crypto::marker::is_active(marker)) return {true, marker.key_id};
  }
  if (auto beyond = seal_beyond_this_device(root)) return {true, beyond->key_id};
  return {};
}

std::optional<std::string> GitService::history_key_id(const std::string& workspace_root) const {
  const fs::path root = canonicalize(workspace_root, "canonicalize");
  auto markers = workspace_markers(root);
  auto active = std::find_if(markers.begin(), markers.end(), crypto::marker::is_active);
  if (active != markers.end()) return active->key_id;
  if (auto beyond = seal_beyond_this_device(root)) return beyond->key_id;
  if (!markers.empty()) return markers.front().key_id;
  return std::nullopt;
}

std::optional<std::string> GitService::key_id_for_file(const std::string& file_path) const {
  try {
    std::optional<Repository> repo = open_if_present(note_folder(file_path));
    if (!repo) return std::nullopt;
    if (auto marker = crypto::marker::read_marker(repo->get())) return marker->key_id;
  } catch (const WrenError&) {
  }
  return std::nullopt;
}

}  // namespace wren::git_service
