// The converter of every primitive, optional and sequence type, and the two whole-buffer
// procedures every compound type lifts and lowers through. A converter is a struct of static
// read, write, lift and lower over its `Value`.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/byte_codec.hpp"
#include "runtime/core_buffer.hpp"
#include "runtime/fatal.hpp"
#include "runtime/utf8.hpp"

namespace wrenfold_core::runtime {

// Reads one whole value from a buffer the core handed over, which is freed on every path; a
// byte left over is incompleteData. `where` names the entry point for a buffer without data.
template <class Converter>
typename Converter::Value liftWhole(CoreBuffer buffer, const char* where) {
  if (buffer.data == nullptr) fatal(std::string(where) + ": the core handed over a buffer without data");
  if (buffer.len > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
    fatal(std::string(where) + ": the core handed over a buffer longer than memory");
  }
  OwnedBuffer owned(buffer);
  ByteReader reader(buffer.data, static_cast<size_t>(buffer.len));
  auto value = Converter::read(reader);
  if (reader.hasRemaining()) throw BindingInternalError(BindingInternalError::Case::incompleteData);
  return value;
}

template <class Converter>
CoreBuffer lowerWhole(const typename Converter::Value& value) {
  ByteWriter writer;
  Converter::write(value, writer);
  return bytesToBuffer(writer.bytes());
}

template <class T>
struct IntConverter {
  using Value = T;
  static T read(ByteReader& reader) { return reader.readInt<T>(); }
  static void write(T value, ByteWriter& writer) { writer.writeInt(value); }
  static T lift(T value) { return value; }
  static T lower(T value) { return value; }
};

struct F64Converter {
  using Value = double;
  static double read(ByteReader& reader) { return reader.readDouble(); }
  static void write(double value, ByteWriter& writer) { writer.writeDouble(value); }
  static double lift(double value) { return value; }
  static double lower(double value) { return value; }
};

struct BoolConverter {
  using Value = bool;
  static bool read(ByteReader& reader) { return reader.readInt<uint8_t>() != 0; }
  static void write(bool value, ByteWriter& writer) { writer.writeInt<uint8_t>(value ? 1 : 0); }
  static bool lift(int8_t value) { return value != 0; }
  static int8_t lower(bool value) { return value ? 1 : 0; }
};

// Strings are repaired both ways: what the core sends and what the app passes may hold
// ill-formed UTF-8, and neither may end a call.
struct StringConverter {
  using Value = std::string;
  static std::string read(ByteReader& reader) {
    const size_t count = reader.readCount();
    return repairUtf8(reader.take(count), count);
  }
  static void write(const std::string& value, ByteWriter& writer) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(value.data());
    if (isWellFormedUtf8(bytes, value.size())) {
      writer.writeCount(value.size());
      writer.writeBytes(bytes, value.size());
      return;
    }
    const std::string repaired = repairUtf8(bytes, value.size());
    writer.writeCount(repaired.size());
    writer.writeBytes(repaired.data(), repaired.size());
  }
  // Without data the string is empty; the buffer is freed either way.
  static std::string lift(CoreBuffer buffer) {
    OwnedBuffer owned(buffer);
    if (buffer.data == nullptr) return {};
    return repairUtf8(buffer.data, static_cast<size_t>(buffer.len));
  }
  static CoreBuffer lower(const std::string& value) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(value.data());
    if (isWellFormedUtf8(bytes, value.size())) return bytesToBuffer(bytes, value.size());
    return bytesToBuffer(repairUtf8(bytes, value.size()));
  }
};

struct BytesConverter {
  using Value = std::vector<uint8_t>;
  static Value read(ByteReader& reader) { return reader.readBytes(reader.readCount()); }
  static void write(const Value& value, ByteWriter& writer) {
    writer.writeCount(value.size());
    writer.writeBytes(value.data(), value.size());
  }
  static Value lift(CoreBuffer buffer) { return liftWhole<BytesConverter>(buffer, "bytes"); }
  static CoreBuffer lower(const Value& value) { return lowerWhole<BytesConverter>(value); }
};

template <class Inner>
struct OptionalConverter {
  using Value = std::optional<typename Inner::Value>;
  static Value read(ByteReader& reader) {
    switch (reader.readInt<uint8_t>()) {
      case 0: return std::nullopt;
      case 1: return Inner::read(reader);
      default: throw BindingInternalError(BindingInternalError::Case::unexpectedOptionalTag);
    }
  }
  static void write(const Value& value, ByteWriter& writer) {
    writer.writeInt<uint8_t>(value ? 1 : 0);
    if (value) Inner::write(*value, writer);
  }
  static Value lift(CoreBuffer buffer) { return liftWhole<OptionalConverter>(buffer, "optional"); }
  static CoreBuffer lower(const Value& value) { return lowerWhole<OptionalConverter>(value); }
};

template <class Inner>
struct SequenceConverter {
  using Value = std::vector<typename Inner::Value>;
  static Value read(ByteReader& reader) {
    const size_t count = reader.readCount();
    Value items;
    // Every item takes at least one byte: the count cannot reserve more than remains.
    items.reserve(std::min(count, reader.remaining()));
    for (size_t i = 0; i < count; ++i) items.push_back(Inner::read(reader));
    return items;
  }
  static void write(const Value& items, ByteWriter& writer) {
    writer.writeCount(items.size());
    for (const auto& item : items) Inner::write(item, writer);
  }
  static Value lift(CoreBuffer buffer) { return liftWhole<SequenceConverter>(buffer, "sequence"); }
  static CoreBuffer lower(const Value& value) { return lowerWhole<SequenceConverter>(value); }
};

// A proxy class over a core object: the handle crosses as a u64.
template <class Proxy>
struct ObjectConverter {
  using Value = std::shared_ptr<Proxy>;
  static Value lift(uint64_t handle) {
    return std::make_shared<Proxy>(typename Proxy::UnsafeFromHandle{}, handle);
  }
  static uint64_t lower(const Value& object) { return object->cloneHandle(); }
  static Value read(ByteReader& reader) { return lift(reader.readInt<uint64_t>()); }
  static void write(const Value& object, ByteWriter& writer) { writer.writeInt(lower(object)); }
};

}  // namespace wrenfold_core::runtime
