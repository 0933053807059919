// Whether bytes are well-formed UTF-8: the one check that the core's interface, its paths and
// the bindings run over every text they pass on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace wren::utf8 {

// Well-formed per the Unicode standard: no overlong forms, surrogates or values past U+10FFFF,
// and no sequence cut short at the end. Runs 32 bytes at a time where the processor has AVX2.
bool is_well_formed(const uint8_t* data, size_t size) noexcept;
inline bool is_well_formed(std::string_view text) noexcept {
  return is_well_formed(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Where the run of ASCII bytes from `at` ends, eight bytes at a time: notes are mostly ASCII.
size_t ascii_run_end(const uint8_t* data, size_t at, size_t size) noexcept;

// The length of the well-formed sequence at data[0..size) (1 for ASCII), or 0 with `ill_formed`
// (when given) set to the length of its maximal ill-formed subpart, at least 1: the bytes one
// replacement character stands for.
size_t sequence_at(const uint8_t* data, size_t size, size_t* ill_formed = nullptr) noexcept;

// The same check a byte at a time, on any processor; the tests hold both to the same answers.
bool is_well_formed_scalar(const uint8_t* data, size_t size) noexcept;

}  // namespace wren::utf8
