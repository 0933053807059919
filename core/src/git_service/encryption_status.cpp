// The encryption state queries the facade uses to find the unlocked key a call needs.
#include <algorithm>

#include "error.hpp"
#include "git_service/git_service.hpp"
#include "git_service/marker.hpp"

namespace wren::git_service {

std::vector<crypto::marker::EncryptionMarker> GitService::workspace_markers(
    const std::filesystem::path& canonical_root) const {
  std::vector<crypto::marker::EncryptionMarker> markers;
  // The root's own repository counts too: it marks a workspace without a root document.
  for (const auto& folder : encryption_folders(canonical_root)) {
    std::optional<Repository> repo;
    try {
      repo = open_if_present(folder);
    } catch (const WrenError&) {
      continue;  // a folder without a usable history says nothing about the workspace
    }
    if (!repo) continue;
    if (auto marker = crypto::marker::read_marker(repo->get())) markers.push_back(std::move(*marker));
  }
  return markers;
}

WorkspaceCryptoStatus GitService::encryption_status(const std::string& workspace_root) const {
  for (const auto& marker : workspace_markers(canonicalize(workspace_root, "canonicalize"))) {
    if (crypto::marker::is_active(marker)) return {true, marker.key_id};
  }
  return {};
}

std::optional<std::string> GitService::history_key_id(const std::string& workspace_root) const {
  auto markers = workspace_markers(canonicalize(workspace_root, "canonicalize"));
  auto active = std::find_if(markers.begin(), markers.end(), crypto::marker::is_active);
  if (active != markers.end()) return active->key_id;
  if (!markers.empty()) return markers.front().key_id;
  return std::nullopt;
}

std::optional<std::string> GitService::key_id_for_file(const std::string& file_path) const {
  try {
    Repository repo = open_repo_for_file(file_path);
    if (auto marker = crypto::marker::read_marker(repo.get())) return marker->key_id;
  } catch (const WrenError&) {
  }
  return std::nullopt;
}

}  // namespace wren::git_service
