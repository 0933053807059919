// The encryption marker: the file ".wren-encryption" committed at the root of a shadow
// repository's tree, saying whether, and under which key, new content is sealed.
#pragma once

#include <git2.h>

#include <cstdint>
#include <optional>
#include <string>

#include "crypto/key.hpp"

namespace wren::crypto::marker {

inline constexpr std::string_view MARKER_FILE = ".wren-encryption";
inline constexpr std::string_view ALGORITHM = "chacha20-poly1305-hkdf-sha256-synthetic-iv";
inline constexpr uint32_t MARKER_VERSION = 1;

struct EncryptionMarker {
  uint32_t version = MARKER_VERSION;
  std::string algorithm;
  std::string key_id;
  bool paths_encrypted = false;
  std::string encrypted_from_commit;
  std::string decrypted_from_commit;
  bool history_sealed = false;

  // Encryption is in force until a disabling records where it stopped.
  bool is_active() const { return decrypted_from_commit.empty(); }
  bool operator==(const EncryptionMarker&) const = default;
};

// The marker in the tree of HEAD's commit; none without a commit or without the file.
std::optional<EncryptionMarker> read_marker(git_repository* repo);

// Commits `marker` on top of HEAD (default identity), every other entry carried over; answers
// the new commit's id in hex.
std::string commit_marker(git_repository* repo, const EncryptionMarker& marker, const std::string& message);

// Two commits: the first starts the encrypted span, the second records where it starts.
void write_enable_marker(git_repository* repo, const MasterKey& key, bool history_sealed);
// Two commits: the first is the first plain commit, the second records it.
void write_disable_marker(git_repository* repo, const EncryptionMarker& marker);

// Whether the commit lies in the marker's encrypted span (holds sealed blobs).
bool commit_is_sealed(git_repository* repo, const EncryptionMarker& marker, const git_oid& commit);

void check_key(const EncryptionMarker& marker, const MasterKey& key);

}  // namespace wren::crypto::marker
