/*
 * Turns the encryption marker into TOML text and back, with the field list below serving both
 * directions. marker_from_bytes wraps the plain decode in a UTF-8 check before and a version check
 * after, and rethrows the reader's ReadError as a WrenError.
 */
#include "git_service/encryption_marker.hpp"

#include <fmt/format.h>

#include "error.hpp"
#include "path_util.hpp"
#include "toml_form.hpp"

WREN_JSON_RECORD(wren::crypto::marker::EncryptionMarker, "EncryptionMarker",
                 field("version", &T::version), field("algorithm", &T::algorithm),
                 field("key_id", &T::key_id), field("paths_encrypted", &T::paths_encrypted),
                 field("encrypted_from_commit", &T::encrypted_from_commit),
                 field("decrypted_from_commit", &T::decrypted_from_commit, flag::defaulted),
                 field("history_sealed", &T::history_sealed, flag::defaulted));

namespace wren::crypto::marker {

std::string marker_to_toml(const EncryptionMarker& marker) { return toml_form::encode(marker); }

EncryptionMarker marker_from_toml(std::string_view text) {
  return toml_form::decode<EncryptionMarker>(text);
}

EncryptionMarker marker_from_bytes(std::string_view bytes) {
  if (!path_util::is_valid_utf8(bytes)) throw WrenError::generic("Encryption marker is not valid UTF-8");
  EncryptionMarker marker;
  try {
    marker = marker_from_toml(bytes);
  } catch (const toml_form::ReadError& e) {
    throw WrenError::generic(std::string("Malformed encryption marker: ") + e.what());
  }
  // Checked after decoding, so bytes that do not fit the form are reported as malformed whatever
  // their version; a marker that decodes with version = 2 gets this message instead.
  if (marker.version != 1) {
    throw WrenError::generic(
        fmt::format("Unsupported encryption marker version: {} (expected 1)", marker.version));
  }
  return marker;
}

}  // namespace wren::crypto::marker
