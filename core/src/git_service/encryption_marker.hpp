// The encryption marker ".wren-encryption" committed at the root of a history's tree: whether,
// since when and with which key the history's content is sealed, as TOML.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace wren::crypto::marker {

inline constexpr std::string_view marker_file_name = ".wren-encryption";
inline constexpr std::string_view algorithm_name = "chacha20-poly1305-hkdf-sha256-synthetic-iv";

struct EncryptionMarker {
  uint32_t version = 1;
  std::string algorithm;
  std::string key_id;
  bool paths_encrypted = false;
  std::string encrypted_from_commit;
  // Empty while encryption is on.
  std::string decrypted_from_commit;
  bool history_sealed = false;

  friend bool operator==(const EncryptionMarker&, const EncryptionMarker&) = default;
};

// Seven "key = value" lines in field order; deterministic.
std::string marker_to_toml(const EncryptionMarker& marker);
// Throws toml_form::ReadError with the TOML reader's diagnostic; checks no values.
EncryptionMarker marker_from_toml(std::string_view text);
// The marker file's bytes as the history reads them: throws WrenError::Generic when they are
// not UTF-8, do not read as the form, or carry a version other than 1.
EncryptionMarker marker_from_bytes(std::string_view bytes);

}  // namespace wren::crypto::marker
