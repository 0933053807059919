// Which session shows which file, so one file is shown by one window at a time.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "locks.hpp"

namespace wren::document_registry {

// Path key -> id of the session that shows the file. A failure while the lock is held leaves the
// map as it was, so the lock carries on.
using Registry = RecoveringLock<std::map<std::string, uint64_t>>;

// The answer to whether a session may show a file. Wire order: Claimed, AlreadyOpen.
struct Claimed {
  bool operator==(const Claimed&) const = default;
};
struct AlreadyOpen {
  uint64_t session_id;
  bool operator==(const AlreadyOpen&) const = default;
};
using DocumentClaim = std::variant<Claimed, AlreadyOpen>;

// What claim() did: the key is now this session's (newly or already), or another session holds it.
struct ClaimAnswer {
  std::optional<uint64_t> held_by;  // set when another session holds the key
  bool newly_claimed = false;

  bool claimed() const { return !held_by; }
};

// The normalised text of a path, so that every way of writing one file's path meets in one key:
// the canonical path; else, for a file not yet there, its canonical folder joined with its name;
// else the path as given.
std::string path_key(const std::string& path);

ClaimAnswer claim(Registry& registry, const std::string& key, uint64_t session_id);
// Drops every claim of the session except the one on `key`.
void release_others(Registry& registry, const std::string& key, uint64_t session_id);
void release_if_held(Registry& registry, const std::string& key, uint64_t session_id);
void release_session(Registry& registry, uint64_t session_id);
std::optional<uint64_t> holder_of(Registry& registry, const std::string& key);
// claim(), then release_others() for the same key when claimed: what opening a file does.
ClaimAnswer claim_exclusive(Registry& registry, const std::string& key, uint64_t session_id);

}  // namespace wren::document_registry
