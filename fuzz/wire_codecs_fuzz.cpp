// The C interface's wire reader, over every record and enum it decodes: the first byte chooses
// the type, the rest is one value's bytes. What the reader lifts with nothing left over, the
// writer lowers back to exactly those bytes.
#include <cstdint>
#include <string>

#include "ffi/buffer.hpp"
#include "ffi/frame.hpp"
#include "ffi/wire.hpp"
#include "fuzz_check.hpp"
#include "wrenfold_core_codecs.hpp"

namespace {

using namespace wren::ffi;

template <class Read, class Write>
void round_trip(std::string_view bytes, Read read, Write write, const char* type) {
  Reader reader(bytes);
  std::optional<decltype(read(reader))> value;
  try {
    value.emplace(read(reader));
  } catch (const LiftError&) {
    return;
  }
  if (reader.remaining() != 0) return;
  const CoreBuffer lowered = lower_value(*value, write);
  const std::string written(reinterpret_cast<const char*>(lowered.data), lowered.len);
  release(lowered);
  wren::fuzz::check(written == bytes, "a lifted value lowers to the bytes it was lifted from", type);
}

using Codec = void (*)(std::string_view);

#define WIRE_CODEC(Name) \
  [](std::string_view bytes) { round_trip(bytes, codec::read_##Name, codec::write_##Name, #Name); },
const Codec codecs[] = {
#include "wire_codec_list.inc"
};
#undef WIRE_CODEC

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes = wren::fuzz::as_text(data, size);
  const size_t choice = wren::fuzz::take_seed(bytes, 1) % std::size(codecs);
  codecs[choice](bytes);
  return 0;
}
