// Reading and committing the encryption marker of a shadow repository, and the span rule.
#pragma once

#include <git2.h>

#include <cstdint>
#include <optional>
#include <string>

#include "crypto/key.hpp"
#include "git_service/encryption_marker.hpp"

namespace wren::crypto::marker {

inline constexpr std::string_view MARKER_FILE = marker_file_name;
inline constexpr std::string_view ALGORITHM = algorithm_name;
inline constexpr uint32_t MARKER_VERSION = 1;
inline constexpr std::string_view NO_KEY = "This workspace has encryption enabled but no key was provided";

// Encryption is in force until a disabling records where it stopped.
inline bool is_active(const EncryptionMarker& marker) { return marker.decrypted_from_commit.empty(); }

// The marker in the tree of HEAD's commit; none without a commit or without the file.
std::optional<EncryptionMarker> read_marker(git_repository* repo);
// The marker in a given commit's tree.
std::optional<EncryptionMarker> read_marker_at(git_repository* repo, const git_commit* commit);

// Commits `marker` on top of HEAD (default identity), every other entry carried over; answers
// the new commit's id in hex.
std::string commit_marker(git_repository* repo, const EncryptionMarker& marker, const std::string& message);

// The two enabling commits (`history_sealed` true) on `parent` (none: the first commits) as
// objects only, moving no reference; answers the second.
git_oid enable_marker_commits(git_repository* repo, const MasterKey& key, const git_oid* parent);

// Two commits: the first starts the encrypted span, the second records where it starts.
void write_enable_marker(git_repository* repo, const MasterKey& key, bool history_sealed);
// Two commits: the first is the first plain commit, the second records it.
void write_disable_marker(git_repository* repo, const EncryptionMarker& marker);

// Whether the commit lies in the marker's encrypted span (holds sealed blobs).
bool commit_is_sealed(git_repository* repo, const EncryptionMarker& marker, const git_oid& commit);

void check_key(const EncryptionMarker& marker, const MasterKey& key);

}  // namespace wren::crypto::marker
