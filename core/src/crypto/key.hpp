// The workspace master key, the subkeys and key id derived from it, and its recovery code.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wren::crypto::key {

inline constexpr size_t KEY_BYTES = 32;
using KeyBytes = std::array<uint8_t, KEY_BYTES>;

// 32 bytes of key material, overwritten with zeros when the value is released.
class MasterKey {
 public:
  // Fresh material from the system random source.
  static MasterKey generate();
  // Reads the 55-character Crockford base32 text (dashes, white space, case and the look-alike
  // letters do not matter) and checks its CRC-16.
  static MasterKey from_recovery_code(std::string_view text);

  MasterKey(const MasterKey& other) = default;
  MasterKey& operator=(const MasterKey& other) = default;
  ~MasterKey();

  // The first 8 bytes of HMAC-SHA-256(key, key-id label) as 16 lower-case hex digits.
  std::string key_id() const;
  // 11 groups of five characters joined by "-".
  std::string to_recovery_code() const;

  const KeyBytes& bytes() const { return bytes_; }

 private:
  explicit MasterKey(const KeyBytes& bytes) : bytes_(bytes) {}
  KeyBytes bytes_{};
};

// The ChaCha20-Poly1305 key and the HMAC key that makes each blob's nonce; wiped on release.
struct Subkeys {
  KeyBytes encryption{};
  KeyBytes mac{};
  Subkeys() = default;
  Subkeys(const Subkeys&) = delete;
  Subkeys& operator=(const Subkeys&) = delete;
  ~Subkeys();
};

void derive_subkeys(const MasterKey& key, Subkeys& out);

// HKDF-SHA-256 (RFC 5869) steps and HMAC-SHA-256, on libcrypto.
KeyBytes hkdf_extract(std::string_view salt, std::string_view input_key_material);
std::string hkdf_expand(const KeyBytes& prk, std::string_view info, size_t length);
KeyBytes hmac_sha256(std::string_view key, std::string_view data);

// CRC-16/XMODEM: polynomial 0x1021, initial 0, no reflection, no final XOR.
uint16_t crc16_xmodem(std::string_view bytes);

// Crockford base32, most significant bits first, the last group padded with zero bits.
std::string crockford_encode(std::string_view bytes);

// The text without Unicode white space and "-".
std::string strip_code_separators(std::string_view text);

// Overwrites memory in a way the compiler keeps.
void wipe(void* data, size_t size);

}  // namespace wren::crypto::key

namespace wren::crypto {
using key::MasterKey;

// The key, or null for none: the form the history's functions take.
inline const MasterKey* key_pointer(const std::optional<MasterKey>& key) { return key ? &*key : nullptr; }
}
