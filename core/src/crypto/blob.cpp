/*
 * Encrypts and authenticates byte strings with ChaCha20-Poly1305 through libcrypto. seal derives
 * subkeys from the master key, takes the nonce from an HMAC of the plaintext and returns nonce,
 * ciphertext and tag in that order; open splits the same layout and reverses it. As the nonce
 * depends only on key and plaintext, sealing the same text twice under one key gives the same
 * blob. The lower pair, aead_encrypt and aead_decrypt, leaves the choice of nonce to the caller
 * and keeps the tag at the end of the ciphertext.
 */
#include "crypto/blob.hpp"

#include <openssl/evp.h>

#include <memory>

#include "error.hpp"

namespace wren::crypto::blob {
namespace {

struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

const unsigned char* bytes_of(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

std::string_view as_text(const key::KeyBytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Sets up one direction of the AEAD; false when libcrypto refuses the key or nonce.
bool start(EVP_CIPHER_CTX* ctx, bool encrypt, std::string_view key, std::string_view nonce,
           std::string_view aad) {
  // libcrypto takes bare pointers for these and would read past a short key or nonce.
  if (key.size() != 32 || nonce.size() != NONCE_BYTES) return false;
  // The cipher comes first without a key, since the nonce length can be set only once a cipher is
  // chosen, and must be set before the nonce is given.
  if (EVP_CipherInit_ex(ctx, EVP_chacha20_poly1305(), nullptr, nullptr, nullptr, encrypt) != 1) return false;
  if (EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_IVLEN, static_cast<int>(NONCE_BYTES), nullptr) != 1) return false;
  if (EVP_CipherInit_ex(ctx, nullptr, nullptr, bytes_of(key), bytes_of(nonce), encrypt) != 1) return false;
  int ignored = 0;
  // A null output marks these bytes as associated data: covered by the tag, not encrypted.
  if (!aad.empty() &&
      EVP_CipherUpdate(ctx, nullptr, &ignored, bytes_of(aad), static_cast<int>(aad.size())) != 1) {
    return false;
  }
  return true;
}

}  // namespace

std::string aead_encrypt(std::string_view key, std::string_view nonce, std::string_view aad,
                         std::string_view plaintext) {
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx || !start(ctx.get(), true, key, nonce, aad)) {
    throw UnexpectedFailure("chacha20-poly1305: cannot set up encryption");
  }
  // The ciphertext is as long as the plaintext, so the tag goes at plaintext.size(); empty input
  // gives just a tag.
  std::string out(plaintext.size() + TAG_BYTES, '\0');
  auto* dest = reinterpret_cast<unsigned char*>(out.data());
  int written = 0;
  if (!plaintext.empty() && EVP_CipherUpdate(ctx.get(), dest, &written, bytes_of(plaintext),
                                             static_cast<int>(plaintext.size())) != 1) {
    throw UnexpectedFailure("chacha20-poly1305: encryption failed");
  }
  int tail = 0;
  // The tag can be fetched only after Final has completed it.
  if (EVP_CipherFinal_ex(ctx.get(), dest + written, &tail) != 1 ||
      static_cast<size_t>(written + tail) != plaintext.size() ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_GET_TAG, static_cast<int>(TAG_BYTES),
                          dest + plaintext.size()) != 1) {
    throw UnexpectedFailure("chacha20-poly1305: encryption failed");
  }
  return out;
}

std::optional<std::string> aead_decrypt(std::string_view key, std::string_view nonce,
                                        std::string_view aad, std::string_view sealed) {
  if (sealed.size() < TAG_BYTES) return std::nullopt;
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx || !start(ctx.get(), false, key, nonce, aad)) {
    throw UnexpectedFailure("chacha20-poly1305: cannot set up decryption");
  }
  std::string_view ciphertext = sealed.substr(0, sealed.size() - TAG_BYTES);
  std::string tag(sealed.substr(ciphertext.size()));
  std::string out(ciphertext.size(), '\0');
  auto* dest = reinterpret_cast<unsigned char*>(out.data());
  int written = 0;
  if (!ciphertext.empty() && EVP_CipherUpdate(ctx.get(), dest, &written, bytes_of(ciphertext),
                                              static_cast<int>(ciphertext.size())) != 1) {
    return std::nullopt;
  }
  // Final compares the computed tag with this one, so it must be set before.
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_SET_TAG, static_cast<int>(TAG_BYTES),
                          tag.data()) != 1) {
    return std::nullopt;
  }
  int tail = 0;
  if (EVP_CipherFinal_ex(ctx.get(), dest + written, &tail) != 1) {
    // out already holds decrypted bytes that failed authentication; they are erased, not returned.
    key::wipe(out.data(), out.size());
    return std::nullopt;
  }
  return out;
}

std::string seal(const MasterKey& master, std::string_view plaintext) {
  key::Subkeys subkeys;
  key::derive_subkeys(master, subkeys);
  key::KeyBytes mac = key::hmac_sha256(as_text(subkeys.mac), plaintext);
  // The nonce is the front of the HMAC, cut to NONCE_BYTES. It is stored in the blob because open
  // cannot recompute it before it has the plaintext.
  std::string nonce(reinterpret_cast<const char*>(mac.data()), NONCE_BYTES);
  std::string out = nonce;
  out += aead_encrypt(as_text(subkeys.encryption), nonce, {}, plaintext);
  return out;
}

std::string open(std::string_view blob, const MasterKey& master) {
  if (blob.size() < OVERHEAD) throw WrenError::generic("Encrypted blob is too short to be valid");
  key::Subkeys subkeys;
  key::derive_subkeys(master, subkeys);
  std::string_view nonce = blob.substr(0, NONCE_BYTES);
  std::optional<std::string> plain;
  try {
    plain = aead_decrypt(as_text(subkeys.encryption), nonce, {}, blob.substr(NONCE_BYTES));
  } catch (const UnexpectedFailure&) {
    throw WrenError::generic("Invalid encryption key material");
  }
  if (!plain) throw WrenError::generic("Failed to decrypt: wrong key or corrupted data");
  return std::move(*plain);
}

}  // namespace wren::crypto::blob
