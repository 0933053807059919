// Hashing is on every save and every outside-change check.
#include <benchmark/benchmark.h>

#include <string>

#include "document.hpp"

static void BM_Sha256OneMegabyte(benchmark::State& state) {
  std::string bytes(1 << 20, 'x');
  for (auto _ : state) benchmark::DoNotOptimize(wren::document::sha256(bytes));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_Sha256OneMegabyte);
