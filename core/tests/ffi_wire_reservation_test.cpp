// A sequence's claimed count cannot make the reader reserve more memory than the buffer holds.
// The largest single allocation is watched through the program's own operator new.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <new>

#include "ffi/wire.hpp"

namespace {
std::atomic<size_t> largest_allocation{0};

void* counted_allocation(size_t size) {
  size_t seen = largest_allocation.load();
  while (size > seen && !largest_allocation.compare_exchange_weak(seen, size)) {
  }
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(size_t size) { return counted_allocation(size); }
void* operator new[](size_t size) { return counted_allocation(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, size_t) noexcept { std::free(memory); }
// The library's nothrow allocations (temporary buffers) must come from the same allocator.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return counted_allocation(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }

namespace wren::ffi {
namespace {

std::string be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

// A record far wider in memory than on the wire, as many of the interface's records are.
struct Wide {
  std::array<char, 1024> bytes{};
};

// One byte per record; "x" is a record that does not lift.
Wide read_wide(Reader& r) {
  Wide wide;
  wide.bytes[0] = r.take(1)[0];
  if (wide.bytes[0] == 'x') throw LiftError("not a record");
  return wide;
}

TEST(WireReservation, ACraftedCountReservesNoMoreThanTheBytesLeft) {
  // A record, a broken one, then bytes that only make the buffer large.
  for (uint32_t claimed : {1'000'000u, 0x7FFFFFFFu}) {
    SCOPED_TRACE(claimed);
    const std::string buffer = be32(claimed) + "wx" + std::string(1 << 20, 'w');
    Reader reader(buffer);
    largest_allocation = 0;
    EXPECT_THROW(read_sequence<Wide>(reader, read_wide), LiftError);
    EXPECT_LE(largest_allocation.load(), buffer.size());
  }
  // A true count still reads whole, however far memory outgrows the wire.
  const std::string buffer = be32(3000) + std::string(3000, 'w');
  Reader reader(buffer);
  EXPECT_EQ(read_sequence<Wide>(reader, read_wide).size(), 3000u);
}

}  // namespace
}  // namespace wren::ffi
