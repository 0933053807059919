/*
 * Encodes values as big-endian bytes in one growing allocation and decodes them from a view that
 * shrinks as it is read. Strings and byte runs carry an i32 length in front. Reads must follow the
 * order of the writes, since nothing in the bytes names a type.
 */
#include "ffi/wire.hpp"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "error.hpp"
#include "ffi/buffer.hpp"
#include "utf8_check.hpp"

namespace wren::ffi {

Writer::~Writer() { std::free(data_); }

void Writer::grow(size_t needed) {
  // Doubling keeps repeated small appends cheap, while a large one gets exactly what it needs: at
  // capacity 8 with 6 bytes used, appending 20 gives max(16, 26, 8) = 26.
  const size_t capacity = std::max({capacity_ * 2, needed, size_t{8}});
  data_ = reallocate_or_die(data_, capacity);
  capacity_ = capacity;
}

CoreBuffer Writer::release() {
  CoreBuffer buffer{capacity_, len_, data_};
  // Clearing the members leaves the destructor nothing to free, so the buffer has a single owner.
  data_ = nullptr;
  len_ = capacity_ = 0;
  return buffer;
}

// The result points into the source buffer and is valid only as long as that is; the string
// readers copy for this reason. A failed take consumes nothing.
std::string_view Reader::take(size_t count) {
  if (bytes_.size() < count) {
    throw LiftError(
        fmt::format("not enough bytes remaining in buffer ({} < {})", bytes_.size(), count));
  }
  auto front = bytes_.substr(0, count);
  bytes_.remove_prefix(count);
  return front;
}

std::optional<std::string> utf8_problem(std::string_view text) {
  if (utf8::is_well_formed(text)) return std::nullopt;  // the common case, 32 bytes at a time
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const size_t size = text.size();
  size_t i = 0;
  while ((i = utf8::ascii_run_end(bytes, i, size)) < size) {
    const uint8_t first = bytes[i];
    // Accented letters come as two-byte sequences between short ASCII runs: the common case first.
    if (first >= 0xC2 && first <= 0xDF && i + 1 < size && (bytes[i + 1] & 0xC0) == 0x80) {
      i += 2;
      continue;
    }
    size_t ill_formed = 0;
    if (const size_t length = utf8::sequence_at(bytes + i, size - i, &ill_formed)) {
      i += length;
      continue;
    }
    // Only bytes 0xC2 to 0xF4 can start a multi-byte sequence, so any other bad byte is invalid
    // even at the very end.
    const bool leads_a_sequence = first >= 0xC2 && first <= 0xF4;
    // Running out of input differs from wrong bytes: for 61 E2 82, with 2 ill-formed bytes at
    // index 1, 1 + 2 equals the size 3 and the sequence is called incomplete.
    if (leads_a_sequence && i + ill_formed == size) {
      return fmt::format("incomplete utf-8 byte sequence from index {}", i);
    }
    return fmt::format("invalid utf-8 sequence of {} bytes from index {}", ill_formed, i);
  }
  return std::nullopt;
}

namespace {

template <class T>
T byteswap(T value) {
  if constexpr (sizeof(T) == 2) return __builtin_bswap16(value);
  if constexpr (sizeof(T) == 4) return __builtin_bswap32(value);
  if constexpr (sizeof(T) == 8) return __builtin_bswap64(value);
}

template <class T>
void write_big_endian(Writer& w, T value) {
  // On a little-endian machine the swap puts the high byte first: 0x0102 is written as 01 02.
  if constexpr (std::endian::native == std::endian::little) value = byteswap(value);
  w.append(&value, sizeof value);
}

template <class T>
T read_big_endian(Reader& r) {
  T value;
  // Copied rather than cast, because a value may start at any offset and need not be aligned.
  std::memcpy(&value, r.take(sizeof value).data(), sizeof value);
  if constexpr (std::endian::native == std::endian::little) value = byteswap(value);
  return value;
}

}  // namespace

void write_bool(Writer& w, bool value) { w.put_u8(value ? 1 : 0); }
void write_u16(Writer& w, uint16_t value) { write_big_endian(w, value); }
void write_u32(Writer& w, uint32_t value) { write_big_endian(w, value); }
// Signed values travel as their two's complement bits: -1 is FF FF FF FF.
void write_i32(Writer& w, int32_t value) { write_big_endian(w, static_cast<uint32_t>(value)); }
void write_u64(Writer& w, uint64_t value) { write_big_endian(w, value); }
void write_i64(Writer& w, int64_t value) { write_big_endian(w, static_cast<uint64_t>(value)); }
void write_f64(Writer& w, double value) { write_big_endian(w, std::bit_cast<uint64_t>(value)); }

void write_length(Writer& w, size_t length) {
  if (length > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    throw UnexpectedFailure(fmt::format("length {} does not fit the wire form", length));
  }
  write_i32(w, static_cast<int32_t>(length));
}

void write_string(Writer& w, std::string_view value) {
  write_length(w, value.size());
  w.append(value.data(), value.size());
}

void write_bytes(Writer& w, std::string_view value) { write_string(w, value); }

bool read_bool(Reader& r) {
  const auto byte = static_cast<uint8_t>(r.take(1)[0]);
  if (byte > 1) throw LiftError("unexpected byte for Boolean");
  return byte == 1;
}

uint16_t read_u16(Reader& r) { return read_big_endian<uint16_t>(r); }
uint32_t read_u32(Reader& r) { return read_big_endian<uint32_t>(r); }
int32_t read_i32(Reader& r) { return static_cast<int32_t>(read_big_endian<uint32_t>(r)); }
uint64_t read_u64(Reader& r) { return read_big_endian<uint64_t>(r); }
int64_t read_i64(Reader& r) { return static_cast<int64_t>(read_big_endian<uint64_t>(r)); }
double read_f64(Reader& r) { return std::bit_cast<double>(read_big_endian<uint64_t>(r)); }

size_t read_length(Reader& r) {
  const int32_t length = read_i32(r);
  // Cast to size_t, a negative length would become an enormous count.
  if (length < 0) throw LiftError("out of range integral type conversion attempted");
  return static_cast<size_t>(length);
}

// Same layout as a string but with no UTF-8 check, so arbitrary bytes pass.
std::string read_bytes(Reader& r) { return std::string(r.take(read_length(r))); }

std::string read_string(Reader& r) {
  // The length counts bytes, not characters.
  auto text = r.take(read_length(r));
  if (auto problem = utf8_problem(text)) throw LiftError(*problem);
  return std::string(text);
}

}  // namespace wren::ffi
