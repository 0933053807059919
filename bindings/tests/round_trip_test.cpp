// Every record and enum crosses both ways: samples written by the bindings, read and rewritten
// by the core's converters (every type the core binds), and read back by the bindings.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

#include "ffi/wire.hpp"
#include "runtime/converters.hpp"
#include "support.hpp"
#include "wrenfold_core/wrenfold_core.hpp"
#include "wrenfold_core_codecs.hpp"

namespace wrenfold_core {
namespace {

using Bytes = std::vector<uint8_t>;
using CoreRewrite = Bytes (*)(const Bytes&);

std::string_view viewOf(const Bytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The core reads the bytes whole with its own converter.
template <auto read>
auto coreValue(const Bytes& bytes) {
  wren::ffi::Reader reader(viewOf(bytes));
  auto value = read(reader);
  if (reader.remaining() != 0) throw std::runtime_error("the core left bytes unread");
  return value;
}

template <auto read, auto write>
Bytes coreRewrite(const Bytes& bytes) {
  wren::ffi::Writer writer;
  write(writer, coreValue<read>(bytes));
  CoreBuffer buffer = writer.release();
  Bytes written(buffer.data, buffer.data + buffer.len);
  runtime::freeBuffer(buffer);
  return written;
}

template <class Converter>
void roundTrip(const std::vector<typename Converter::Value>& samples, CoreRewrite rewrite) {
  for (const auto& sample : samples) {
    runtime::ByteWriter writer;
    Converter::write(sample, writer);
    const Bytes& bytes = writer.bytes();
    Bytes back = bytes;
    if (rewrite != nullptr) {
      back = rewrite(bytes);
      EXPECT_EQ(testing::toHex(back), testing::toHex(bytes)) << debugString(sample);
    }
    const auto lifted = runtime::liftWhole<Converter>(runtime::bytesToBuffer(back), "round trip");
    EXPECT_TRUE(lifted == sample) << debugString(sample) << "\nread back as\n" << debugString(lifted);
    EXPECT_EQ(std::hash<typename Converter::Value>{}(lifted), std::hash<typename Converter::Value>{}(sample));
  }
}

struct TypeCase {
  const char* type;
  std::function<void()> check;
};

const TypeCase kCases[] = {
#include "round_trip_cases.inc"
};

TEST(RoundTripTest, EveryRecordAndEnumCrossesBothWays) {
  runtime::ensureCoreInitialized();
  for (const auto& typeCase : kCases) {
    SCOPED_TRACE(typeCase.type);
    typeCase.check();
  }
}

}  // namespace
}  // namespace wrenfold_core
