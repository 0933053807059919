// Sealed blobs: nonce (12 bytes) ‖ ChaCha20-Poly1305 ciphertext ‖ tag (16 bytes), the nonce taken
// from an HMAC of the plaintext so equal content seals to equal bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "crypto/key.hpp"

namespace wren::crypto::blob {

inline constexpr size_t NONCE_BYTES = 12;
inline constexpr size_t TAG_BYTES = 16;
inline constexpr size_t OVERHEAD = NONCE_BYTES + TAG_BYTES;

std::string seal(const MasterKey& key, std::string_view plaintext);
// Fails with a Generic WrenError when the blob is too short, altered, or sealed with another key.
std::string open(std::string_view blob, const MasterKey& key);

// The RFC 8439 AEAD itself: returns ciphertext ‖ tag.
std::string aead_encrypt(std::string_view key, std::string_view nonce, std::string_view aad,
                         std::string_view plaintext);
// None when the tag does not verify.
std::optional<std::string> aead_decrypt(std::string_view key, std::string_view nonce,
                                        std::string_view aad, std::string_view ciphertext_and_tag);

}  // namespace wren::crypto::blob
