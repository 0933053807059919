// Other devices' histories kept sealed under this workspace's key: each device ref names a
// sealed copy of the history it was given, with the two enabling commits on top, so the history
// readers open every version with the key, and nothing readable stays in the repository.
#pragma once

#include <git2.h>

#include <set>
#include <string>
#include <vector>

#include "crypto/key.hpp"

namespace wren::git_service {

// A device ref and the commit it is to name.
struct DeviceTip {
  std::string ref;
  git_oid commit{};
};

// Seals what every device ref names, each of `incoming` in place of what its ref names now, and
// then keeps only what the refs reach. `repo` is a handle of its own whose new objects stay in
// memory until packed (write_objects_to_memory). Answers the refs that moved.
std::set<std::string> seal_device_refs(git_repository* repo, const crypto::MasterKey& key,
                                       const std::vector<DeviceTip>& incoming);

}  // namespace wren::git_service
