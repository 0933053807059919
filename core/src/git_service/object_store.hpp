// Where a history rewrite keeps its objects: in memory while it works, then one pack of what
// the references will name, and afterwards nothing else, so no replaced version stays readable.
#pragma once

#include <git2.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace wren::git_service {

struct OidLess {
  bool operator()(const git_oid& a, const git_oid& b) const { return git_oid_cmp(&a, &b) < 0; }
};
using OidSet = std::set<git_oid, OidLess>;

// From now on every object the repository handle writes goes to memory; only write_pack puts
// anything on disk. Use a handle of its own: the memory goes with it.
void write_objects_to_memory(git_repository* repo);

// What the references name, but for `skip_refs` (those about to move), split by kind.
struct ReferenceTargets {
  std::vector<git_oid> commits;
  std::vector<git_oid> others;
};
ReferenceTargets reference_targets(git_repository* repo, const std::set<std::string>& skip_refs = {});

// One new pack on disk holding everything reachable from the targets; answers its name and
// the commits it holds.
struct ReachablePack {
  std::string name;  // empty when nothing was reachable
  OidSet commits;
};
ReachablePack write_reachable_pack(git_repository* repo, const ReferenceTargets& targets);

// Drops every reflog entry naming a commit outside the pack, then every object file but the
// pack's. A kill part-way leaves a sound repository: all that stays reachable is in the pack.
void keep_only(git_repository* repo, const ReachablePack& pack);

}  // namespace wren::git_service
