/*
 * Checks the encryption of note contents and the keys behind it, from published vectors for the
 * primitives up to whole sealed blobs. A MasterKey is either generated or read back from a
 * recovery code, and key_of uses the second way to give tests a key with known bytes. The blob
 * tests seal text under such keys and open it again, expecting altered or foreign data to be
 * refused. The recovery code tests cover accepted spellings, typing mistakes and the key id, and
 * the last test looks at the memory a destroyed key leaves behind.
 */
#include <gtest/gtest.h>

#include <new>
#include <regex>

#include "crypto/blob.hpp"
#include "crypto/key.hpp"
#include "error.hpp"
#include "git_fixture.hpp"

namespace wren::crypto {
namespace {

// Characters that are not hex digits are skipped, so vectors may be spaced freely. An odd digit at
// the end has no partner and is dropped.
std::string unhex(std::string_view hex) {
  std::string out;
  std::string digits;
  for (char c : hex) {
    if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
  }
  for (size_t i = 0; i + 1 < digits.size(); i += 2) {
    out += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
  }
  return out;
}

using wren::testing::generic_message;

// A key with chosen bytes, made the way a user would hand it back: through its recovery code.
MasterKey key_of(uint8_t fill) {
  // The payload is 32 key bytes followed by their CRC, high byte first, 34 bytes in all.
  // from_recovery_code checks that CRC, so a wrong byte order here would make it refuse the code.
  std::string payload(32, static_cast<char>(fill));
  uint16_t crc = key::crc16_xmodem(payload);
  payload += static_cast<char>(crc >> 8);
  payload += static_cast<char>(crc & 0xFF);
  return MasterKey::from_recovery_code(key::crockford_encode(payload));
}

TEST(ChaCha20Poly1305, Rfc8439AeadVector) {
  // RFC 8439 section 2.8.2.
  std::string key = unhex("808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f");
  std::string nonce = unhex("070000004041424344454647");
  std::string aad = unhex("50515253c0c1c2c3c4c5c6c7");
  std::string plaintext =
      "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the "
      "future, sunscreen would be it.";
  // The last 16 bytes are the authentication tag, which aead_encrypt appends to the ciphertext.
  std::string expected = unhex(
      "d31a8d34648e60db7b86afbc53ef7ec2a4aded51296e08fea9e2b5a736ee62d63dbea45e8ca9671282fafb69"
      "da92728b1a71de0a9e060b2905d6a5b67ecd3b3692ddbd7f2d778b8c9803aee328091b58fab324e4fad67594"
      "5585808b4831d7bc3ff4def08e4b7a9de576d26586cec64b6116"
      "1ae10b594f09e26a7e902ecbd0600691");
  EXPECT_EQ(blob::aead_encrypt(key, nonce, aad, plaintext), expected);
  EXPECT_EQ(blob::aead_decrypt(key, nonce, aad, expected), plaintext);

  // A flipped ciphertext bit and a different aad both fail authentication. At this level that
  // gives an empty optional, not an exception.
  std::string tampered = expected;
  tampered[3] ^= 0x01;
  EXPECT_EQ(blob::aead_decrypt(key, nonce, aad, tampered), std::nullopt);
  EXPECT_EQ(blob::aead_decrypt(key, nonce, "other", expected), std::nullopt);
}

TEST(Hkdf, Rfc5869CaseWithEmptySaltAndInfo) {
  // RFC 5869 test case 3: the empty salt the subkey derivation uses.
  std::string ikm(22, '\x0b');
  key::KeyBytes prk = key::hkdf_extract({}, ikm);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(prk.data()), prk.size()),
            unhex("19ef24a32c717b167f33a91d6f648bdf96596776afdb6377ac434c1c293ccb04"));
  // SHA-256 yields 32 bytes per block, so 42 bytes need a second block cut to 10. This covers both
  // the chaining of blocks and the cut.
  EXPECT_EQ(key::hkdf_expand(prk, {}, 42),
            unhex("8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4"
                  "b61a96c8"));
}

TEST(SealedBlob, DeterministicPerKeyAndRoundTrips) {
  MasterKey a = key_of(0x11);
  MasterKey b = key_of(0x22);
  std::string text = "# Notes\n\nsecret line\n";
  std::string sealed = blob::seal(a, text);
  // The 28 extra bytes are a 12-byte nonce and a 16-byte tag, so even empty text seals to 28
  // bytes.
  EXPECT_EQ(sealed.size(), text.size() + 28);
  // Equal text under an equal key gives equal bytes, so the nonce is not random.
  EXPECT_EQ(sealed, blob::seal(a, text));
  EXPECT_NE(sealed, blob::seal(b, text));
  // The first 12 bytes change with the text. Under one key, two different texts sharing a nonce
  // would be encrypted with the same keystream.
  EXPECT_NE(sealed.substr(0, 12), blob::seal(a, text + "!").substr(0, 12));
  EXPECT_EQ(sealed.find("secret"), std::string::npos);
  EXPECT_EQ(blob::open(sealed, a), text);

  std::string empty = blob::seal(a, "");
  EXPECT_EQ(empty.size(), 28u);
  EXPECT_EQ(blob::open(empty, a), "");
}

TEST(SealedBlob, RefusesShortAlteredAndForeignBlobs) {
  MasterKey a = key_of(0x11);
  MasterKey b = key_of(0x22);
  std::string sealed = blob::seal(a, "content");
  const std::string wrong = "Failed to decrypt: wrong key or corrupted data";
  EXPECT_EQ(generic_message([&] { blob::open(sealed, b); }), wrong);
  // Flips the lowest and the highest bit of every byte in turn, so nonce, ciphertext and tag are
  // all covered.
  for (size_t byte = 0; byte < sealed.size(); ++byte) {
    for (int bit : {0, 7}) {
      std::string altered = sealed;
      altered[byte] = static_cast<char>(altered[byte] ^ (1 << bit));
      ASSERT_EQ(generic_message([&] { blob::open(altered, a); }), wrong) << byte << ":" << bit;
    }
  }
  // This blob has 34 bytes, enough to pass the length check, so it fails as corrupted. The 27
  // bytes below are one short of the minimum and get the other message.
  EXPECT_EQ(generic_message([&] { blob::open(sealed.substr(0, sealed.size() - 1), a); }), wrong);
  EXPECT_EQ(generic_message([&] { blob::open(std::string(27, 'x'), a); }),
            "Encrypted blob is too short to be valid");
}

TEST(RecoveryCode, FormAndRoundTrip) {
  MasterKey key = MasterKey::generate();
  std::string code = key.to_recovery_code();
  // 34 payload bytes are 272 bits, which take 55 characters of 5 bits each. Eleven groups of five
  // with ten dashes between them make 65.
  ASSERT_EQ(code.size(), 65u);
  EXPECT_TRUE(std::regex_match(code, std::regex("([0-9A-HJKMNP-TV-Z]{5}-){10}[0-9A-HJKMNP-TV-Z]{5}")))
      << code;
  EXPECT_EQ(MasterKey::from_recovery_code(code).bytes(), key.bytes());

  std::string lower;
  for (char c : code) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string undashed;
  for (char c : code) {
    if (c != '-') undashed += c;
  }
  // The spacing includes a tab, a line feed and, at the end, a no-break space and an ideographic
  // space in UTF-8, so more than ASCII white space has to be skipped.
  std::string spaced = "  " + code.substr(0, 20) + "\t\n" + code.substr(20) + "\xC2\xA0\xE3\x80\x80";
  for (const std::string& variant : {lower, undashed, spaced}) {
    EXPECT_EQ(MasterKey::from_recovery_code(variant).bytes(), key.bytes()) << variant;
  }

  MasterKey other = MasterKey::generate();
  EXPECT_NE(other.bytes(), key.bytes());
  EXPECT_NE(other.key_id(), key.key_id());
}

TEST(RecoveryCode, LookAlikeLettersReadAsDigits) {
  // All-zero key: CRC 0, so the code is 55 zeros; "O" and "o" read as 0.
  std::string zeros(55, '0');
  MasterKey key = MasterKey::from_recovery_code(zeros);
  EXPECT_EQ(key.bytes(), key::KeyBytes{});
  EXPECT_EQ(key.to_recovery_code(), "00000-00000-00000-00000-00000-00000-00000-00000-00000-00000-00000");
  std::string with_o = zeros;
  with_o[3] = 'O';
  with_o[9] = 'o';
  EXPECT_EQ(MasterKey::from_recovery_code(with_o).bytes(), key::KeyBytes{});

  // "1", "I", "i", "L" and "l" are the same digit.
  MasterKey one = key_of(0x42);
  std::string code = one.to_recovery_code();
  std::string swapped = code;
  for (char& c : swapped) {
    if (c == '1') c = 'l';
  }
  EXPECT_EQ(MasterKey::from_recovery_code(swapped).bytes(), one.bytes());
}

TEST(RecoveryCode, Mistakes) {
  MasterKey key = key_of(0x5A);
  std::string code = key.to_recovery_code();
  // Every single-character change inside the alphabet is caught by the CRC.
  size_t checked = 0;
  // The last character is left out: 54 characters carry 270 of the 272 bits, so it holds only 2
  // payload bits and 3 spare ones, and a change to the spare bits need not alter the payload.
  for (size_t at = 0; at + 1 < code.size(); ++at) {
    if (code[at] == '-') continue;
    std::string typo = code;
    // Takes the next character of the alphabet, stepping back from "Z" and jumping from "9" to
    // "A". The line after it steps over the four letters the alphabet lacks, so "H" becomes "I"
    // and then "J".
    typo[at] = code[at] == 'Z' ? 'Y' : (code[at] == '9' ? 'A' : static_cast<char>(code[at] + 1));
    if (typo[at] == 'I' || typo[at] == 'L' || typo[at] == 'O' || typo[at] == 'U') typo[at]++;
    ASSERT_EQ(generic_message([&] { MasterKey::from_recovery_code(typo); }),
              "Recovery code checksum does not match")
        << typo;
    ++checked;
  }
  EXPECT_EQ(checked, 54u);

  std::string with_u = code;
  with_u[0] = 'U';
  EXPECT_EQ(generic_message([&] { MasterKey::from_recovery_code(with_u); }),
            "Recovery code contains invalid characters");
  // The first 59 characters hold ten groups, which is 50 digits or 31 whole bytes, fewer than the
  // 34 needed. With "é" added the code is both short and invalid, and the invalid character is
  // what gets reported.
  EXPECT_EQ(generic_message([&] { MasterKey::from_recovery_code(code.substr(0, 59) + "é"); }),
            "Recovery code contains invalid characters");
  EXPECT_EQ(generic_message([&] { MasterKey::from_recovery_code(code.substr(0, 59)); }),
            "Recovery code is too short");
  EXPECT_EQ(generic_message([&] { MasterKey::from_recovery_code(""); }), "Recovery code is too short");
  // Bytes after the 34th are ignored.
  EXPECT_EQ(MasterKey::from_recovery_code(code + "ZZZZ").bytes(), key.bytes());
}

TEST(KeyId, SixteenHexDigitsStableThroughTheCode) {
  MasterKey key = MasterKey::generate();
  std::string id = key.key_id();
  EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{16}"))) << id;
  // A recovery code carries only the key bytes and their CRC, so an id that survives the trip
  // cannot depend on anything else in the object.
  EXPECT_EQ(MasterKey::from_recovery_code(key.to_recovery_code()).key_id(), id);
}

TEST(MasterKeyMemory, WipedOnRelease) {
  // The key is built in a buffer the test owns, so its bytes can still be examined after the
  // destructor has run. alignas gives the buffer the alignment placement new requires.
  alignas(MasterKey) unsigned char storage[sizeof(MasterKey)];
  auto* key = new (storage) MasterKey(key_of(0xAB));
  // Shows that the key bytes were really there, so the zeros found later come from the destructor.
  ASSERT_EQ(key->bytes()[0], 0xAB);
  key->~MasterKey();
  for (unsigned char b : storage) EXPECT_EQ(b, 0);
}

}  // namespace
}  // namespace wren::crypto
