// The nested wire form: a growing big-endian writer, a reader over the bytes of one buffer, and
// the read and write of every primitive, optional and sequence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "wrenfold_core.h"

namespace wren::ffi {

// A value that cannot be lifted; the frame names the argument in front of the message.
class LiftError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One growing allocation from the core's allocator, handed over as a buffer without a copy.
class Writer {
 public:
  Writer() = default;
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Inline: every field of every value passes through here.
  void append(const void* bytes, size_t count) {
    if (capacity_ - len_ < count) grow(len_ + count);
    if (count != 0) std::memcpy(data_ + len_, bytes, count);
    len_ += count;
  }
  void put_u8(uint8_t value) { append(&value, 1); }
  size_t size() const { return len_; }
  size_t capacity() const { return capacity_; }
  // The bytes written so far, as a buffer the caller now owns; the writer is left empty.
  CoreBuffer release();

 private:
  void grow(size_t needed);

  uint8_t* data_ = nullptr;
  size_t len_ = 0;
  size_t capacity_ = 0;
};

class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  // The next `count` bytes; fails when fewer remain.
  std::string_view take(size_t count);
  size_t remaining() const { return bytes_.size(); }

 private:
  std::string_view bytes_;
};

// Why bytes are not UTF-8, in the interface's words; none when they are.
std::optional<std::string> utf8_problem(std::string_view bytes);

void write_bool(Writer& w, bool value);
void write_u16(Writer& w, uint16_t value);
void write_u32(Writer& w, uint32_t value);
void write_i32(Writer& w, int32_t value);
void write_u64(Writer& w, uint64_t value);
void write_i64(Writer& w, int64_t value);
void write_f64(Writer& w, double value);
// A length or count that does not fit an i32 is an unexpected failure.
void write_length(Writer& w, size_t length);
void write_string(Writer& w, std::string_view value);
void write_bytes(Writer& w, std::string_view value);

bool read_bool(Reader& r);
uint16_t read_u16(Reader& r);
uint32_t read_u32(Reader& r);
int32_t read_i32(Reader& r);
uint64_t read_u64(Reader& r);
int64_t read_i64(Reader& r);
double read_f64(Reader& r);
size_t read_length(Reader& r);
std::string read_string(Reader& r);
std::string read_bytes(Reader& r);

template <class T, class WriteItem>
void write_optional(Writer& w, const std::optional<T>& value, WriteItem write_item) {
  w.put_u8(value ? 1 : 0);
  if (value) write_item(w, *value);
}

template <class T, class WriteItem>
void write_sequence(Writer& w, const std::vector<T>& items, WriteItem write_item) {
  write_length(w, items.size());
  for (const auto& item : items) write_item(w, item);
}

template <class T, class ReadItem>
std::optional<T> read_optional(Reader& r, ReadItem read_item) {
  const auto tag = static_cast<uint8_t>(r.take(1)[0]);
  if (tag == 0) return std::nullopt;
  if (tag != 1) throw LiftError("unexpected tag byte for Option");
  return read_item(r);
}

template <class T, class ReadItem>
std::vector<T> read_sequence(Reader& r, ReadItem read_item) {
  const size_t count = read_length(r);
  std::vector<T> items;
  // The count is the sender's word: the reservation never passes the bytes left, so a crafted
  // count cannot claim more memory than the buffer itself; a true one grows as items arrive.
  items.reserve(std::min(count, r.remaining() / sizeof(T)));
  for (size_t i = 0; i < count; ++i) items.push_back(read_item(r));
  return items;
}

}  // namespace wren::ffi
