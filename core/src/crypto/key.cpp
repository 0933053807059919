/*
 * Turns a 32-byte master key into the values made from it: two HKDF subkeys, a short key id and a
 * typed recovery code, and reads that code back into a key. Subkeys come from one extract step and
 * then one expand per label, while the id is an HMAC keyed with the master key directly. The
 * recovery code is the key and its CRC-16 in base32, so encoding and decoding must agree on
 * alphabet, bit order and checksum byte order. Local arrays and strings holding key material need
 * an explicit wipe, since only MasterKey and Subkeys have destructors that do it.
 */
#include "crypto/key.hpp"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include <memory>

#include "error.hpp"

namespace wren::crypto::key {
namespace {

// Derivation labels: fixed once for the format (10, 10 and 13 bytes). Changing any of them
// derives other keys and another key id, so existing encrypted histories would no longer open.
constexpr std::string_view ENCRYPTION_LABEL = "wren-enc-1";
constexpr std::string_view MAC_LABEL = "wren-mac-1";
constexpr std::string_view KEY_ID_LABEL = "wren-key-id-1";
static_assert(ENCRYPTION_LABEL.size() == 10 && MAC_LABEL.size() == 10 && KEY_ID_LABEL.size() == 13);

// A character's index is its 5-bit value. I, L, O and U are absent; decode_crockford maps the
// first three to digits and refuses U.
constexpr std::string_view ALPHABET = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
// The key followed by its two CRC bytes: 34 bytes, which encode to 55 characters.
constexpr size_t PAYLOAD_BYTES = KEY_BYTES + 2;

// A view of the array, not a copy, so there is nothing extra to wipe; the array must outlive it.
std::string_view as_text(const KeyBytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

struct KdfCtxFree {
  void operator()(EVP_KDF_CTX* ctx) const { EVP_KDF_CTX_free(ctx); }
};

// Runs libcrypto's HKDF in one mode; failures here are programming errors.
void run_hkdf(int mode, std::string_view salt, std::string_view key, std::string_view info,
              unsigned char* out, size_t length) {
  EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
  if (!kdf) throw UnexpectedFailure("hkdf: not available");
  // The context keeps its own reference to the algorithm, so the fetched one can be released at
  // once, before the null check, without leaking on the throw.
  std::unique_ptr<EVP_KDF_CTX, KdfCtxFree> ctx(EVP_KDF_CTX_new(kdf));
  EVP_KDF_free(kdf);
  if (!ctx) throw UnexpectedFailure("hkdf: no context");
  char digest[] = "SHA256";
  // Room for mode, digest, key, one of salt or info, and the end marker. The entries hold pointers
  // to `mode`, `digest` and the caller's bytes, which must stay alive until the derive call.
  OSSL_PARAM params[5];
  size_t n = 0;
  params[n++] = OSSL_PARAM_construct_int(OSSL_KDF_PARAM_MODE, &mode);
  params[n++] = OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0);
  params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<char*>(key.data()),
                                                  key.size());
  // An empty salt or info is left out: libcrypto then uses the empty string, as RFC 5869 says.
  if (mode == EVP_KDF_HKDF_MODE_EXTRACT_ONLY) {
    if (!salt.empty()) params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT,
                                                    const_cast<char*>(salt.data()), salt.size());
  } else if (!info.empty()) {
    params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO,
                                                    const_cast<char*>(info.data()), info.size());
  }
  params[n] = OSSL_PARAM_construct_end();
  if (EVP_KDF_derive(ctx.get(), out, length, params) != 1) {
    throw UnexpectedFailure("hkdf: derivation failed");
  }
}

// Unicode White_Space, decoded from UTF-8; `size` is set to the sequence length when it is one.
bool white_space_at(std::string_view text, size_t at, size_t& size) {
  auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  uint8_t b = byte(at);
  if (b == ' ' || (b >= 0x09 && b <= 0x0D)) {
    size = 1;
    return true;
  }
  uint32_t cp = 0;
  // In a two-byte sequence led by 0xC2 the second byte equals the code point, so U+00A0 (C2 A0) is
  // compared as 0xA0. `size` may be set even when the answer is false; callers use it only on
  // true.
  if (b == 0xC2 && at + 1 < text.size()) {
    cp = byte(at + 1);
    size = 2;
    return cp == 0x85 || cp == 0xA0;
  }
  if ((b == 0xE1 || b == 0xE2 || b == 0xE3) && at + 2 < text.size()) {
    // Joins 4, 6 and 6 payload bits: E3 80 80 gives 0x3000, the ideographic space.
    cp = ((b & 0x0Fu) << 12) | ((byte(at + 1) & 0x3Fu) << 6) | (byte(at + 2) & 0x3Fu);
    size = 3;
    return cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 ||
           cp == 0x202F || cp == 0x205F || cp == 0x3000;
  }
  return false;
}

// The value 0 to 31 of one character, or -1 if it has none. Upper-casing comes first so that one
// look-alike test and one table search serve both cases: 'l' gives 1 and 'o' gives 0.
int decode_crockford(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (c == 'I' || c == 'L') return 1;
  if (c == 'O') return 0;
  size_t at = ALPHABET.find(c);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

}  // namespace

void wipe(void* data, size_t size) { OPENSSL_cleanse(data, size); }

MasterKey::~MasterKey() { wipe(bytes_.data(), bytes_.size()); }

Subkeys::~Subkeys() {
  wipe(encryption.data(), encryption.size());
  wipe(mac.data(), mac.size());
}

MasterKey MasterKey::generate() {
  KeyBytes bytes{};
  if (RAND_priv_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    throw WrenError::generic("Failed to generate key material");
  }
  MasterKey key(bytes);
  // The key holds its own copy, so the local array has to be cleared separately.
  wipe(bytes.data(), bytes.size());
  return key;
}

KeyBytes hkdf_extract(std::string_view salt, std::string_view input_key_material) {
  KeyBytes prk{};
  run_hkdf(EVP_KDF_HKDF_MODE_EXTRACT_ONLY, salt, input_key_material, {}, prk.data(), prk.size());
  return prk;
}

// RFC 5869 limits `length` to 255 hash blocks, 8160 bytes here; a failed derivation throws.
std::string hkdf_expand(const KeyBytes& prk, std::string_view info, size_t length) {
  std::string out(length, '\0');
  run_hkdf(EVP_KDF_HKDF_MODE_EXPAND_ONLY, {}, as_text(prk), info,
           reinterpret_cast<unsigned char*>(out.data()), length);
  return out;
}

KeyBytes hmac_sha256(std::string_view key, std::string_view data) {
  KeyBytes out{};
  unsigned int length = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
            reinterpret_cast<const unsigned char*>(data.data()), data.size(), out.data(), &length) ||
      length != out.size()) {
    throw UnexpectedFailure("hmac: failed");
  }
  return out;
}

// Both subkeys share one pseudorandom key and differ only by label. They are written straight into
// `out`, which leaves the pseudorandom key as the only temporary to wipe.
void derive_subkeys(const MasterKey& key, Subkeys& out) {
  KeyBytes prk = hkdf_extract({}, as_text(key.bytes()));
  run_hkdf(EVP_KDF_HKDF_MODE_EXPAND_ONLY, {}, as_text(prk), ENCRYPTION_LABEL,
           out.encryption.data(), out.encryption.size());
  run_hkdf(EVP_KDF_HKDF_MODE_EXPAND_ONLY, {}, as_text(prk), MAC_LABEL, out.mac.data(),
           out.mac.size());
  wipe(prk.data(), prk.size());
}

std::string MasterKey::key_id() const {
  KeyBytes mac = hmac_sha256(as_text(bytes_), KEY_ID_LABEL);
  static constexpr char digits[] = "0123456789abcdef";
  std::string id;
  for (size_t i = 0; i < 8; ++i) {
    id += digits[mac[i] >> 4];
    id += digits[mac[i] & 0xF];
  }
  return id;
}

uint16_t crc16_xmodem(std::string_view bytes) {
  uint16_t crc = 0;
  for (char c : bytes) {
    // Each byte enters at the top of the register. For the single byte 0x01 the register starts at
    // 0x0100, reaches 0x8000 after seven shifts, and the eighth shifts that bit out and leaves
    // 0x1021.
    crc ^= static_cast<uint16_t>(static_cast<uint8_t>(c) << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    }
  }
  return crc;
}

std::string crockford_encode(std::string_view bytes) {
  std::string out;
  uint32_t buffer = 0;
  int bits = 0;
  for (char c : bytes) {
    // Fewer than 5 bits are pending when a byte arrives, so at most 12 matter and older bits may
    // fall off the top of the 32-bit buffer.
    buffer = (buffer << 8) | static_cast<uint8_t>(c);
    bits += 8;
    while (bits >= 5) {
      bits -= 5;
      out += ALPHABET[(buffer >> bits) & 0x1F];
    }
  }
  // Left-aligns the remaining bits in the last character. The byte 0xFF gives Z from its first
  // five bits, then 111 becomes 11100, so the result is "ZW".
  if (bits > 0) out += ALPHABET[(buffer << (5 - bits)) & 0x1F];
  return out;
}

std::string MasterKey::to_recovery_code() const {
  std::string payload(as_text(bytes_));
  uint16_t crc = crc16_xmodem(payload);
  // High byte first; from_recovery_code reads the checksum in the same order.
  payload += static_cast<char>(crc >> 8);
  payload += static_cast<char>(crc & 0xFF);
  std::string plain = crockford_encode(payload);
  wipe(payload.data(), payload.size());
  std::string code;
  for (size_t i = 0; i < plain.size(); i += 5) {
    if (i > 0) code += '-';
    code += plain.substr(i, 5);
  }
  wipe(plain.data(), plain.size());
  return code;
}

std::string strip_code_separators(std::string_view text) {
  std::string out;
  out.reserve(text.size());  // no reallocation leaves copies of a code behind
  size_t i = 0;
  while (i < text.size()) {
    size_t size = 1;
    if (text[i] == '-') {
      ++i;
    } else if (white_space_at(text, i, size)) {
      i += size;
    } else {
      // Copying one byte at a time is enough for other UTF-8 text: its continuation bytes never
      // look like the start of white space.
      out += text[i++];
    }
  }
  return out;
}

MasterKey MasterKey::from_recovery_code(std::string_view text) {
  std::string stripped = strip_code_separators(text);
  std::string decoded;
  // Five bits per character never yield more bytes than characters, so this string does not
  // reallocate and leave key bytes behind.
  decoded.reserve(stripped.size());
  uint32_t buffer = 0;
  int bits = 0;
  for (char c : stripped) {
    int value = decode_crockford(c);
    if (value < 0) {
      wipe(stripped.data(), stripped.size());
      wipe(decoded.data(), decoded.size());
      throw WrenError::generic("Recovery code contains invalid characters");
    }
    buffer = (buffer << 5) | static_cast<uint32_t>(value);
    bits += 5;
    // A byte is taken as soon as eight bits are there. 55 characters carry 275 bits: 34 bytes,
    // with the 3 padding bits left unused.
    if (bits >= 8) {
      bits -= 8;
      decoded += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  wipe(stripped.data(), stripped.size());
  buffer = 0;
  // Must come before the checksum bytes are indexed. With 54 characters there are 270 bits, only
  // 33 bytes, and the code is refused here.
  if (decoded.size() < PAYLOAD_BYTES) {
    wipe(decoded.data(), decoded.size());
    throw WrenError::generic("Recovery code is too short");
  }
  uint16_t stored = static_cast<uint16_t>((static_cast<uint8_t>(decoded[KEY_BYTES]) << 8) |
                                          static_cast<uint8_t>(decoded[KEY_BYTES + 1]));
  // The comparison is made while `decoded` still holds the key; the throw waits until both copies
  // are wiped.
  bool matches = crc16_xmodem(std::string_view(decoded).substr(0, KEY_BYTES)) == stored;
  KeyBytes bytes{};
  for (size_t i = 0; i < KEY_BYTES; ++i) bytes[i] = static_cast<uint8_t>(decoded[i]);
  wipe(decoded.data(), decoded.size());
  if (!matches) {
    wipe(bytes.data(), bytes.size());
    throw WrenError::generic("Recovery code checksum does not match");
  }
  MasterKey key(bytes);
  wipe(bytes.data(), bytes.size());
  return key;
}

}  // namespace wren::crypto::key
