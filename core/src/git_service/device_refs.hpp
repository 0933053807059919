// The other devices' histories that folder sync brought in: one direct reference per device and
// folder in the imported-history repository, "refs/wren/devices/<device id>/<folder key>".
#pragma once

#include <git2.h>

#include <filesystem>
#include <string>
#include <vector>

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

}  // namespace wren::git_service
