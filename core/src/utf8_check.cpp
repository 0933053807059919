#include "utf8_check.hpp"

#include <immintrin.h>

#include <cstring>

namespace wren::utf8 {
namespace {

// The check of Keiser and Lemire ("Validating UTF-8 in less than one instruction per byte"):
// each byte's high nibble, the previous byte's two nibbles and the bytes two and three back
// classify every error of a pair of bytes in three table lookups. Bits of the tables:
constexpr uint8_t TOO_SHORT = 1 << 0;   // a lead byte not followed by a continuation
constexpr uint8_t TOO_LONG = 1 << 1;    // a continuation after an ASCII byte
constexpr uint8_t OVERLONG_3 = 1 << 2;  // E0 80..9F
constexpr uint8_t TOO_LARGE = 1 << 3;   // F4 90..BF, F5..FF
constexpr uint8_t SURROGATE = 1 << 4;   // ED A0..BF
constexpr uint8_t OVERLONG_2 = 1 << 5;  // C0, C1
constexpr uint8_t TOO_LARGE_1000 = 1 << 6;
constexpr uint8_t OVERLONG_4 = 1 << 6;  // F0 80..8F
constexpr uint8_t TWO_CONTS = 1 << 7;   // two continuations: right only as a third or fourth byte
constexpr uint8_t CARRY = TOO_SHORT | TOO_LONG | TWO_CONTS;

__attribute__((target("avx2"))) __m256i table(uint8_t a0, uint8_t a1, uint8_t a2, uint8_t a3, uint8_t a4,
                                              uint8_t a5, uint8_t a6, uint8_t a7, uint8_t a8, uint8_t a9,
                                              uint8_t a10, uint8_t a11, uint8_t a12, uint8_t a13, uint8_t a14,
                                              uint8_t a15) {
  return _mm256_setr_epi8(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a0, a1, a2, a3,
                          a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15);
}

// The 32 bytes ending `back` bytes before `input`'s end, the start taken from `previous`.
template <int back>
__attribute__((target("avx2"))) __m256i shifted(__m256i input, __m256i previous) {
  return _mm256_alignr_epi8(input, _mm256_permute2x128_si256(previous, input, 0x21), 16 - back);
}

__attribute__((target("avx2"))) __m256i high_nibbles(__m256i bytes) {
  return _mm256_and_si256(_mm256_srli_epi16(bytes, 4), _mm256_set1_epi8(0x0F));
}

struct Avx2Check {
  __m256i byte_1_high, byte_1_low, byte_2_high, incomplete_limit;
  __m256i error = _mm256_setzero_si256();
  __m256i previous = _mm256_setzero_si256();
  __m256i previous_incomplete = _mm256_setzero_si256();

  __attribute__((target("avx2"))) Avx2Check() {
    byte_1_high = table(TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG,
                        TWO_CONTS, TWO_CONTS, TWO_CONTS, TWO_CONTS, TOO_SHORT | OVERLONG_2, TOO_SHORT,
                        TOO_SHORT | OVERLONG_3 | SURROGATE, TOO_SHORT | TOO_LARGE | TOO_LARGE_1000 | OVERLONG_4);
    constexpr uint8_t large = CARRY | TOO_LARGE | TOO_LARGE_1000;
    byte_1_low = table(CARRY | OVERLONG_3 | OVERLONG_2 | OVERLONG_4, CARRY | OVERLONG_2, CARRY, CARRY,
                       CARRY | TOO_LARGE, large, large, large, large, large, large, large, large, large | SURROGATE,
                       large, large);
    constexpr uint8_t cont = TOO_LONG | OVERLONG_2 | TWO_CONTS;
    byte_2_high = table(TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT,
                        cont | OVERLONG_3 | TOO_LARGE_1000 | OVERLONG_4, cont | OVERLONG_3 | TOO_LARGE,
                        cont | SURROGATE | TOO_LARGE, cont | SURROGATE | TOO_LARGE, TOO_SHORT, TOO_SHORT, TOO_SHORT,
                        TOO_SHORT);
    // A block whose last three bytes open a sequence longer than what is left of it.
    incomplete_limit = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                        -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xF0 - 1),
                                        static_cast<char>(0xE0 - 1), static_cast<char>(0xC0 - 1));
  }

  __attribute__((target("avx2"))) void block(__m256i input) {
    if (_mm256_movemask_epi8(input) == 0) {
      // All ASCII: only a sequence the last block left open can be wrong.
      error = _mm256_or_si256(error, previous_incomplete);
    } else {
      const __m256i prev1 = shifted<1>(input, previous);
      const __m256i special = _mm256_and_si256(
          _mm256_and_si256(_mm256_shuffle_epi8(byte_1_high, high_nibbles(prev1)),
                           _mm256_shuffle_epi8(byte_1_low, _mm256_and_si256(prev1, _mm256_set1_epi8(0x0F)))),
          _mm256_shuffle_epi8(byte_2_high, high_nibbles(input)));
      const __m256i third = _mm256_subs_epu8(shifted<2>(input, previous), _mm256_set1_epi8(0xE0 - 0x80));
      const __m256i fourth = _mm256_subs_epu8(shifted<3>(input, previous), _mm256_set1_epi8(0xF0 - 0x80));
      const __m256i must_continue = _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(char(0x80)));
      error = _mm256_or_si256(error, _mm256_xor_si256(must_continue, special));
      previous_incomplete = _mm256_subs_epu8(input, incomplete_limit);
    }
    previous = input;
  }
};

__attribute__((target("avx2"))) bool is_well_formed_avx2(const uint8_t* data, size_t size) noexcept {
  Avx2Check check;
  size_t at = 0;
  for (; size - at >= 32; at += 32) {
    check.block(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at)));
  }
  if (at < size) {
    alignas(32) uint8_t tail[32] = {};  // the zeros after the text are ASCII
    std::memcpy(tail, data + at, size - at);
    check.block(_mm256_load_si256(reinterpret_cast<const __m256i*>(tail)));
  }
  const __m256i error = _mm256_or_si256(check.error, check.previous_incomplete);
  return _mm256_testz_si256(error, error) != 0;
}

bool has_avx2() noexcept {
  static const bool present = __builtin_cpu_supports("avx2");
  return present;
}

}  // namespace

size_t ascii_run_end(const uint8_t* data, size_t at, size_t size) noexcept {
  constexpr uint64_t high_bits = 0x8080808080808080u;
  while (size - at >= sizeof(uint64_t)) {
    uint64_t word;
    std::memcpy(&word, data + at, sizeof word);
    if ((word & high_bits) != 0) break;
    at += sizeof word;
  }
  while (at < size && data[at] < 0x80) ++at;
  return at;
}

size_t sequence_at(const uint8_t* data, size_t size, size_t* ill_formed) noexcept {
  const uint8_t lead = data[0];
  if (lead < 0x80) return 1;
  size_t length = 0;
  uint8_t low = 0x80, high = 0xBF;  // the range allowed for the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    if (ill_formed) *ill_formed = 1;
    return 0;
  }
  size_t i = 1;
  for (; i < length && i < size; ++i) {
    const uint8_t lo = i == 1 ? low : 0x80;
    const uint8_t hi = i == 1 ? high : 0xBF;
    if (data[i] < lo || data[i] > hi) break;
  }
  if (i == length) return length;
  if (ill_formed) *ill_formed = i;
  return 0;
}

bool is_well_formed_scalar(const uint8_t* data, size_t size) noexcept {
  size_t at = ascii_run_end(data, 0, size);
  while (at < size) {
    const uint8_t lead = data[at];
    if (lead < 0x80) {
      ++at;
      continue;
    }
    const size_t length = sequence_at(data + at, size - at);
    if (length == 0) return false;
    at += length;
    if (at < size && data[at] < 0x80) at = ascii_run_end(data, at, size);
  }
  return true;
}

bool is_well_formed(const uint8_t* data, size_t size) noexcept {
  if (size >= 32 && has_avx2()) return is_well_formed_avx2(data, size);
  return is_well_formed_scalar(data, size);
}

}  // namespace wren::utf8
