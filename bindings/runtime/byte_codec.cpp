/*
 * Handles counts, carried as an i32, and runs of bytes, handed out either as a copy or in place.
 */
#include "runtime/byte_codec.hpp"

#include <limits>
#include <string>

#include "runtime/fatal.hpp"

namespace wrenfold_core::runtime {

size_t ByteReader::readCount() {
  const int64_t start = offset_;
  const int32_t count = readInt<int32_t>();
  if (count < 0) {
    // The core never writes one; refused before it can size anything.
    offset_ = start;
    throw BindingInternalError(BindingInternalError::Case::bufferOverflow);
  }
  return static_cast<size_t>(count);
}

std::vector<uint8_t> ByteReader::readBytes(size_t count) {
  // An oversized count throws here, before the vector allocates.
  const uint8_t* start = take(count);
  return std::vector<uint8_t>(start, start + count);
}

const uint8_t* ByteReader::take(size_t count) {
  // Checked before the offset moves: with 3 bytes left, take(4) throws and consumes nothing.
  require(count);
  const uint8_t* start = data_ + offset_;
  offset_ += static_cast<int64_t>(count);
  return start;
}

void ByteWriter::writeCount(size_t count) {
  // Unchecked, 2147483648 would be cast to a negative count, which readCount refuses.
  if (count > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    fatal("a string, byte string or sequence of " + std::to_string(count) +
          " bytes or items is longer than the interface can carry");
  }
  writeInt(static_cast<int32_t>(count));
}

}  // namespace wrenfold_core::runtime
