// The C interface's cost: asking a document's kind through the header on a 1 KB and a 10 MB
// note (no content is copied, so both match) beside the direct C++ call, and lowering a
// highlight update of 1,000 lines of 10 spans beside the core's compact JSON of the same lines.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ffi/frame.hpp"
#include "ffi/handles.hpp"
#include "highlight_cache.hpp"
#include "lib.hpp"
#include "wrenfold_core.h"
#include "wrenfold_core_codecs.hpp"

namespace {

CallStatus fresh_status() { return CallStatus{0, {0, 0, nullptr}}; }

// The size is passed as an int32_t, so the text must stay below 2 GiB. The pointer refers to the
// caller's string, which has to live until this call returns.
CoreBuffer text_buffer(const std::string& text) {
  CallStatus status = fresh_status();
  return ffi_wrenfold_core_buffer_from_bytes(
      CallerBytes{static_cast<int32_t>(text.size()), reinterpret_cast<const uint8_t*>(text.data())}, &status);
}

// A core whose default session holds a note of `size` bytes, in a folder removed afterwards.
class CoreWithNote {
 public:
  explicit CoreWithNote(size_t size) {
    // A writable array, not a pointer to a literal, because mkdtemp replaces the X's in place.
    char folder[] = "/tmp/wrenfold-ffi-bench-XXXXXX";
    dir_ = mkdtemp(folder);
    CallStatus status = fresh_status();
    core_ = wrenfold_core_fn_constructor_wrencore_new(text_buffer(dir_), &status);
    std::string note;
    while (note.size() < size) note += "A line of the note with *emphasis* and words.\n";
    // The loop adds whole lines and may run past the size; this cuts the note to exactly that many
    // bytes, possibly in the middle of a line.
    note.resize(size);
    // The method is given a clone of the handle, while core_ keeps the original for later calls
    // until the destructor frees it.
    wrenfold_core_fn_method_wrencore_set_content(wrenfold_core_fn_clone_wrencore(core_, &status),
                                                 text_buffer(note), &status);
  }
  // The core is freed before its folder is deleted, so it never outlives the files it was opened
  // on.
  ~CoreWithNote() {
    CallStatus status = fresh_status();
    wrenfold_core_fn_free_wrencore(core_, &status);
    std::filesystem::remove_all(dir_);
  }
  uint64_t handle() const { return core_; }

 private:
  std::string dir_;
  uint64_t core_ = 0;
};

void BM_DocumentKindThroughHeader(benchmark::State& state) {
  CoreWithNote core(static_cast<size_t>(state.range(0)));
  CallStatus status = fresh_status();
  for (auto _ : state) {
    // Each iteration pays for the whole round trip a caller makes: cloning the handle, the call
    // itself and freeing the returned buffer.
    CoreBuffer kind = wrenfold_core_fn_method_wrencore_get_document_kind(
        wrenfold_core_fn_clone_wrencore(core.handle(), &status), &status);
    benchmark::DoNotOptimize(kind.data);
    ffi_wrenfold_core_buffer_free(kind, &status);
  }
}
BENCHMARK(BM_DocumentKindThroughHeader)->Arg(1 << 10)->Arg(10 << 20);

void BM_DocumentKindDirect(benchmark::State& state) {
  CoreWithNote core(static_cast<size_t>(state.range(0)));
  // Reaches the object behind the handle, without a clone or a buffer. The reference is valid only
  // while core, declared above it, is alive.
  const wren::WrenCore& direct = *wren::ffi::block_of<wren::WrenCore>(core.handle())->object;
  for (auto _ : state) benchmark::DoNotOptimize(direct.get_document_kind());
}
BENCHMARK(BM_DocumentKindDirect)->Arg(1 << 10)->Arg(10 << 20);

std::vector<wren::highlight::HlLine> highlighted_lines() {
  std::vector<wren::highlight::HlLine> lines;
  for (uint32_t line = 0; line < 1000; ++line) {
    wren::highlight::HlLine hl{line, uint64_t{line} * 60, {}};
    for (uint32_t span = 0; span < 10; ++span) {
      // The first value runs 0, 6, up to 54, and 54 + 5 = 59 stays within the 60 by which
      // consecutive lines are spaced. With 10 spans the third value is 0 to 9, so the modulo never
      // wraps here.
      hl.spans.push_back({span * 6, 5, static_cast<uint16_t>(span % 32)});
    }
    lines.push_back(std::move(hl));
  }
  return lines;
}

void BM_LowerHlUpdate(benchmark::State& state) {
  // Built before the loop, so that only the lowering and the buffer's release are timed.
  const wren::highlight::HlUpdate update{highlighted_lines(), 0, std::nullopt};
  CallStatus status = fresh_status();
  for (auto _ : state) {
    CoreBuffer lowered = wren::ffi::lower_value(update, wren::ffi::codec::write_HlUpdate);
    benchmark::DoNotOptimize(lowered.data);
    // Freed in every iteration; otherwise the lowered buffers would pile up for as long as the
    // benchmark runs.
    ffi_wrenfold_core_buffer_free(lowered, &status);
  }
}
BENCHMARK(BM_LowerHlUpdate);

void BM_HlLinesCompactJson(benchmark::State& state) {
  // Uses the same generated 10,000 spans as BM_LowerHlUpdate, which keeps the two results
  // comparable.
  const wren::highlight_cache::CacheFile file{wren::highlight_cache::CACHE_FORMAT_VERSION, {},
                                              highlighted_lines()};
  for (auto _ : state) benchmark::DoNotOptimize(wren::highlight_cache::cache_file_to_json(file));
}
BENCHMARK(BM_HlLinesCompactJson);

}  // namespace
