#include "git_service/seal_imported.hpp"

#include <fmt/format.h>

#include <map>
#include <optional>

#include "error.hpp"
#include "git_service/handles.hpp"
#include "git_service/history_pack.hpp"
#include "git_service/marker.hpp"
#include "git_service/object_store.hpp"
#include "git_service/seal_history.hpp"

namespace wren::git_service {
namespace {
namespace marker = crypto::marker;

constexpr std::string_view SEAL_MESSAGE = "seal imported history under workspace encryption";

std::optional<Commit> find_commit(git_repository* repo, const git_oid& id) {
  git_commit* raw = nullptr;
  if (git_commit_lookup(&raw, repo, &id) < 0) return std::nullopt;
  return Commit(raw);
}

// The device refs that name a commit; one that names nothing holds nothing to seal.
std::map<std::string, git_oid> device_refs(git_repository* repo) {
  std::map<std::string, git_oid> refs;
  git_reference_iterator* raw_iterator = nullptr;
  std::string glob = std::string(history_pack::DEVICE_REF_PREFIX) + "*";
  check(git_reference_iterator_glob_new(&raw_iterator, repo, glob.c_str()), "device refs");
  ReferenceIterator iterator(raw_iterator);
  git_reference* raw = nullptr;
  while (git_reference_next(&raw, iterator.get()) == 0) {
    Reference ref(raw);
    const git_oid* target = git_reference_target(ref.get());
    if (target && find_commit(repo, *target)) refs.emplace(git_reference_name(ref.get()), *target);
  }
  return refs;
}

// Whether every version up to `tip` is sealed under `key`: its marker is active, names the key
// and covers the whole history.
bool sealed_whole(git_repository* repo, const git_oid& tip, const crypto::MasterKey& key) {
  std::optional<Commit> commit = find_commit(repo, tip);
  if (!commit) return false;
  auto found = marker::read_marker_at(repo, commit->get());
  return found && marker::is_active(*found) && found->history_sealed && found->key_id == key.key_id();
}

// Whether `tip` is the two enabling commits on `sealed`, so the ref holding it already has
// that sealed copy.
bool enables_on(git_repository* repo, const git_oid& tip, const git_oid& sealed, const crypto::MasterKey& key) {
  if (!sealed_whole(repo, tip, key)) return false;
  std::optional<git_oid> below = tip;
  for (int step = 0; step < 2 && below; ++step) {
    std::optional<Commit> commit = find_commit(repo, *below);
    below.reset();
    if (commit && git_commit_parentcount(commit->get()) == 1) below = *git_commit_parent_id(commit->get(), 0);
  }
  return below && git_oid_equal(&*below, &sealed);
}

}  // namespace

std::set<std::string> seal_device_refs(git_repository* repo, const crypto::MasterKey& key,
                                       const std::vector<DeviceTip>& incoming) {
  const std::map<std::string, git_oid> current = device_refs(repo);
  std::map<std::string, git_oid> wanted = current;
  for (const DeviceTip& tip : incoming) wanted[tip.ref] = tip.commit;

  // Versions another device sealed under this key already are kept as they are.
  marker::HistorySealer sealer(repo, key, true);
  std::map<std::string, git_oid> moves;
  for (const auto& [name, tip] : wanted) {
    auto now = current.find(name);
    git_oid target = tip;
    if (!sealed_whole(repo, tip, key)) {
      git_oid sealed = *sealer.seal_history_from(tip).tip;
      // Sealing is deterministic: an unchanged history seals to the copy the ref holds.
      if (now != current.end() && enables_on(repo, now->second, sealed, key)) continue;
      target = marker::enable_marker_commits(repo, key, &sealed);
    }
    if (now == current.end() || !git_oid_equal(&now->second, &target)) moves.emplace(name, target);
  }

  std::set<std::string> moved;
  for (const auto& move : moves) moved.insert(move.first);
  ReferenceTargets targets = reference_targets(repo, moved);
  for (const auto& move : moves) targets.commits.push_back(move.second);
  ReachablePack pack = write_reachable_pack(repo, targets);
  for (const auto& [name, target] : moves) {
    git_reference* raw = nullptr;
    if (git_reference_create(&raw, repo, name.c_str(), &target, 1, std::string(SEAL_MESSAGE).c_str()) < 0) {
      throw WrenError::generic(fmt::format("move {}: {}", name, last_git_error()));
    }
    git_reference_free(raw);
  }
  keep_only(repo, pack);
  return moved;
}

}  // namespace wren::git_service
