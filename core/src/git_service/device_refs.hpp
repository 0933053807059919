// The other devices' histories that folder sync brought in: one direct reference per device and
// folder in the imported-history repository, "refs/wren/devices/<device id>/<folder key>".
#pragma once

#include <git2.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "git_service/encryption_marker.hpp"
#include "git_service/handles.hpp"

namespace wren::git_service {

class GitService;

struct DeviceRef {
  std::string folder_key;
  std::string label;  // the device's display label
  git_oid commit;
};

// Every device ref of the repository, ordered by label (stable); names that are not UTF-8 or
// not of the form above, and symbolic refs, are left out.
std::vector<DeviceRef> listed_device_refs(git_repository* imported);

// Lets this handle of a folder's repository read the versions other devices made in the
// workspace as well, so one of them can be restored or compared; nothing is written.
void reach_other_devices_versions(const GitService& service, const std::filesystem::path& canonical_root,
                                  git_repository* repo);

// Where a folder's listed versions are read from: its own history, reaching other devices'
// versions too, or, in a folder this device never saved in, the workspace's imported history.
struct FolderVersions {
  Repository repo;
  bool own = true;
  std::string folder_key;
  // The marker ruling `commit`: HEAD's for the folder's own history (it rules every version),
  // the one at the tip of the device history holding it for an imported version.
  std::optional<crypto::marker::EncryptionMarker> marker_for(const std::optional<git_oid>& commit) const;
};
// None when neither history exists; nothing is created.
std::optional<FolderVersions> folder_versions(const GitService& service, const std::filesystem::path& canonical_root,
                                              const std::filesystem::path& folder);
// The same, failing with "This folder has no history yet".
FolderVersions present_folder_versions(const GitService& service, const std::filesystem::path& canonical_root,
                                       const std::filesystem::path& folder);

}  // namespace wren::git_service
