// The byte reader and writer of the wire form: big-endian numbers, counted strings and bytes.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "runtime/binding_error.hpp"

namespace wrenfold_core::runtime {

// Reads the bytes where they lie; the bytes must outlive the reader.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(static_cast<int64_t>(size)) {}

  template <class T>
  T readInt() {
    static_assert(std::is_integral_v<T>);
    require(sizeof(T));
    std::make_unsigned_t<T> value = 0;
    for (size_t i = 0; i < sizeof(T); ++i) {
      value = static_cast<std::make_unsigned_t<T>>((value << 8) | data_[offset_ + static_cast<int64_t>(i)]);
    }
    offset_ += sizeof(T);
    return static_cast<T>(value);
  }
  double readDouble() { return std::bit_cast<double>(readInt<uint64_t>()); }
  // A count of strings, bytes or items: never negative.
  size_t readCount();
  std::vector<uint8_t> readBytes(size_t count);
  // The next `count` bytes in place, consumed.
  const uint8_t* take(size_t count);

  bool hasRemaining() const noexcept { return offset_ < size_; }
  size_t remaining() const noexcept { return static_cast<size_t>(size_ - offset_); }
  int64_t offset() const noexcept { return offset_; }

 private:
  void require(size_t count) const {
    if (count > remaining()) throw BindingInternalError(BindingInternalError::Case::bufferOverflow);
  }

  const uint8_t* data_;
  int64_t size_;
  int64_t offset_ = 0;
};

class ByteWriter {
 public:
  template <class T>
  void writeInt(T value) {
    static_assert(std::is_integral_v<T>);
    auto bits = static_cast<std::make_unsigned_t<T>>(value);
    uint8_t bytes[sizeof(T)];
    for (size_t i = sizeof(T); i-- > 0;) {
      bytes[i] = static_cast<uint8_t>(bits & 0xFF);
      if constexpr (sizeof(T) > 1) bits >>= 8;
    }
    writeBytes(bytes, sizeof(T));
  }
  void writeDouble(double value) { writeInt(std::bit_cast<uint64_t>(value)); }
  // A count of strings, bytes or items as an i32; one the format cannot hold stops the process.
  void writeCount(size_t count);
  void writeBytes(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), bytes, bytes + size);
  }

  const std::vector<uint8_t>& bytes() const noexcept { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace wrenfold_core::runtime
