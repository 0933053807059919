// The C++ bindings' cost over the core: a scalar call, a 1 MB note set and read back beside the
// core's direct C++ calls, and one graph layout tick of 1,000 nodes (the panel's frame is 16 ms).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "lib.hpp"
#include "wrenfold_core/wrenfold_core.hpp"

namespace {

class TempFolder {
 public:
  TempFolder() {
    char folder[] = "/tmp/wrenfold-bindings-bench-XXXXXX";
    // mkdtemp fills in the six X's inside the array it is given, so the template has to be a
    // writable local array and not a string literal. The name is copied into path_ before that
    // array goes out of scope.
    path_ = mkdtemp(folder);
  }
  // Each benchmark declares its folder ahead of the core and session, so they are destroyed first
  // and the files under them go last.
  ~TempFolder() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::string noteOf(size_t size) {
  std::string note;
  while (note.size() < size) note += "A line of the note with *emphasis*, words and ünïcödé.\n";
  // Whole lines overshoot the size, so the end is trimmed to the exact byte count. A line is 59
  // bytes, which puts the cut for 1 << 20 at 28 bytes into a line, within plain ASCII; another
  // size could split one of the two-byte letters.
  note.resize(size);
  return note;
}

void BM_ScalarCall(benchmark::State& state) {
  TempFolder folder;
  wrenfold_core::WrenCore core(folder.path());
  auto session = core.newSession();
  for (auto _ : state) benchmark::DoNotOptimize(session->id());
}
BENCHMARK(BM_ScalarCall);

void BM_SetContentAndStateThroughBindings(benchmark::State& state) {
  TempFolder folder;
  wrenfold_core::WrenCore core(folder.path());
  auto session = core.newSession();
  const std::string note = noteOf(1 << 20);
  for (auto _ : state) {
    session->setContent(note);
    benchmark::DoNotOptimize(session->getDocumentState().content.size());
  }
}
BENCHMARK(BM_SetContentAndStateThroughBindings)->Unit(benchmark::kMillisecond);

// Keep this body in step with the bindings version above: the difference between the two results
// is read as the cost of the bindings, so any other difference would be counted too.
void BM_SetContentAndStateDirect(benchmark::State& state) {
  TempFolder folder;
  auto core = wren::WrenCore::new_(folder.path());
  auto session = core.new_session();
  const std::string note = noteOf(1 << 20);
  for (auto _ : state) {
    session->set_content(note);
    benchmark::DoNotOptimize(session->get_document_state().content.size());
  }
}
BENCHMARK(BM_SetContentAndStateDirect)->Unit(benchmark::kMillisecond);

void BM_GraphLayoutStepOf1000Nodes(benchmark::State& state) {
  std::vector<wrenfold_core::LayoutNode> nodes;
  std::vector<wrenfold_core::GraphEdge> edges;
  for (int i = 0; i < 1000; ++i) {
    const std::string id = "notes/note-" + std::to_string(i) + ".md";
    // Start positions form a grid 40 nodes wide, 13 apart across and 11 apart down: node 57 is in
    // column 17 of row 1, at (621, 311). Only node 0 has the last flag set.
    nodes.push_back({id, "Note " + std::to_string(i), id, true, 400.0 + (i % 40) * 13.0,
                     300.0 + (i / 40) * 11.0, 0.0, 0.0, i == 0});
    // Linking each node to the one at half its number gives a single connected tree of 999 edges:
    // 7 leads to 3, then 1, then 0.
    if (i > 0) edges.push_back({id, "notes/note-" + std::to_string(i / 2) + ".md"});
  }
  const auto params = wrenfold_core::graphLayoutDefaultParams(1200.0, 900.0, 1.0, std::nullopt);
  for (auto _ : state) {
    // The result is not fed back into the nodes, so the loop times one step from the same starting
    // layout and not a layout that settles as it runs.
    auto result = wrenfold_core::graphLayoutStep(nodes, edges, params);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_GraphLayoutStepOf1000Nodes)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

void BM_SetContentThroughBindings(benchmark::State& state) {
  TempFolder folder;
  wrenfold_core::WrenCore core(folder.path());
  auto session = core.newSession();
  const std::string note = noteOf(1 << 20);
  for (auto _ : state) session->setContent(note);
}
BENCHMARK(BM_SetContentThroughBindings)->Unit(benchmark::kMillisecond);

void BM_SetContentDirect(benchmark::State& state) {
  TempFolder folder;
  auto core = wren::WrenCore::new_(folder.path());
  auto session = core.new_session();
  const std::string note = noteOf(1 << 20);
  for (auto _ : state) session->set_content(note);
}
BENCHMARK(BM_SetContentDirect)->Unit(benchmark::kMillisecond);

}  // namespace
