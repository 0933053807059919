// The encryption state queries the facade uses to find the unlocked key a call needs.
#include "error.hpp"
#include "git_service/git_service.hpp"
#include "git_service/marker.hpp"

namespace wren::git_service {

WorkspaceCryptoStatus GitService::encryption_status(const std::string& workspace_root) const {
  std::filesystem::path root = canonicalize(workspace_root, "canonicalize");
  // The root's own repository counts too: it marks a workspace without a root document.
  for (const auto& folder : encryption_folders(root)) {
    std::optional<Repository> repo;
    try {
      repo = open_if_present(folder);
    } catch (const WrenError&) {
      continue;  // a folder without a usable history says nothing about the workspace
    }
    if (!repo) continue;
    auto marker = crypto::marker::read_marker(repo->get());
    if (marker && crypto::marker::is_active(*marker)) return {true, marker->key_id};
  }
  return {};
}

std::optional<std::string> GitService::key_id_for_file(const std::string& file_path) const {
  try {
    Repository repo = open_repo_for_file(file_path);
    auto marker = crypto::marker::read_marker(repo.get());
    if (marker && crypto::marker::is_active(*marker)) return marker->key_id;
  } catch (const WrenError&) {
  }
  return std::nullopt;
}

}  // namespace wren::git_service
