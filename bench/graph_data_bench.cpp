// Graph data, the tag index and backlinks answer from the link refresh, which at each request
// walks the workspace and stats every note, reading again only the notes whose files changed.
// This measures them on a generated workspace of 20,000 notes (the walk's cap): one refresh
// with each of its answers, and the three workspace calls a window makes after typing, each
// through the shared refresh (goal: under 150 ms together), beside the three fresh reads the
// refresh replaces.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "graph_data.hpp"
#include "link_refresh.hpp"
#include "tags.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int NOTE_COUNT = 20'000;

// 200 folders of 100 notes; each note has a heading, a tag, three links to other notes and,
// now and then, a link to a note that does not exist.
class Workspace {
 public:
  Workspace() {
    std::string pattern = (fs::temp_directory_path() / "wren-graph-bench-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    for (int i = 0; i < NOTE_COUNT; ++i) {
      fs::path folder = fs::path(root_) / fmt::format("f{:03}", i / 100);
      if (i % 100 == 0) fs::create_directories(folder);
      std::ofstream out(folder / fmt::format("note-{:05}.md", i));
      out << fmt::format("# Note {}\n\nSome text about #topic/{} and more.\n", i, i % 50);
      for (int k : {1, 7, 101}) out << fmt::format("See [[note-{:05}]].\n", (i * 31 + k) % NOTE_COUNT);
      if (i % 10 == 0) out << fmt::format("Later: [[missing-{}]]\n", i % 300);
    }
    // The refresh reads again what was written in the last two seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  }
  ~Workspace() { fs::remove_all(root_); }
  const std::string& root() const { return root_; }
  std::string note(int i) const { return fmt::format("{}/f{:03}/note-{:05}.md", root_, i / 100, i); }

 private:
  std::string root_;
};

const Workspace& workspace() {
  static Workspace instance;
  return instance;
}

void BM_GraphDataWorkspace(benchmark::State& state) {
  const auto& w = workspace();
  for (auto _ : state) {
    auto data = wren::graph::build_graph(w.root(), wren::graph::GraphScope::Workspace, w.note(5), "[[note-00001]]");
    benchmark::DoNotOptimize(data.nodes.size());
  }
}
BENCHMARK(BM_GraphDataWorkspace)->Unit(benchmark::kMillisecond);

void BM_GraphDataLocal(benchmark::State& state) {
  const auto& w = workspace();
  for (auto _ : state) {
    auto data = wren::graph::build_graph(w.root(), wren::graph::GraphScope::Local, w.note(5), "[[note-00001]]");
    benchmark::DoNotOptimize(data.nodes.size());
  }
}
BENCHMARK(BM_GraphDataLocal)->Unit(benchmark::kMillisecond);

void BM_TagIndex(benchmark::State& state) {
  const auto& w = workspace();
  for (auto _ : state) {
    auto index = wren::tags::build_tag_index(w.root());
    benchmark::DoNotOptimize(index.size());
  }
}
BENCHMARK(BM_TagIndex)->Unit(benchmark::kMillisecond);

// One refresh as the editor runs it after typing: the open note's backlinks, the tag index
// and the workspace graph, with the cache of the refresh before.
void BM_LinkRefreshAll(benchmark::State& state) {
  const auto& w = workspace();
  const wren::graph::LiveDocument live{w.note(5), "[[note-00001]]"};
  wren::graph::LinkRefresh refresh;
  refresh.refresh(w.root(), live);
  for (auto _ : state) {
    auto scan = refresh.refresh(w.root(), live);
    auto backlinks = wren::graph::backlinks_in(*scan.index, *scan.resolved, w.note(5));
    benchmark::DoNotOptimize(backlinks.size() + scan.tag_index->size() + scan.graph->nodes.size());
    state.counters["notes_read"] = static_cast<double>(scan.notes_read);
  }
}
BENCHMARK(BM_LinkRefreshAll)->Unit(benchmark::kMillisecond);

// The same after each pause the open note's links, title and tags have changed, so the refresh
// parses it and resolves its links again.
void BM_LinkRefreshAllAfterEdit(benchmark::State& state) {
  const auto& w = workspace();
  const std::string texts[2] = {"[[note-00001]]", "# Edited\n[[note-00002]] #fresh"};
  wren::graph::LinkRefresh refresh;
  refresh.refresh(w.root(), {w.note(5), texts[1]});
  size_t edits = 0;
  for (auto _ : state) {
    const wren::graph::LiveDocument live{w.note(5), texts[edits++ % 2]};
    auto scan = refresh.refresh(w.root(), live);
    auto backlinks = wren::graph::backlinks_in(*scan.index, *scan.resolved, w.note(5));
    benchmark::DoNotOptimize(backlinks.size() + scan.tag_index->size() + scan.graph->nodes.size());
  }
}
BENCHMARK(BM_LinkRefreshAllAfterEdit)->Unit(benchmark::kMillisecond);

// The same after each pause a note other than the open one was saved with new links, title and
// tags, so the refresh reads it from disk as well.
void BM_LinkRefreshAllAfterSave(benchmark::State& state) {
  const auto& w = workspace();
  const std::string texts[2] = {"# Saved\n[[note-00003]] #saved\n", "# Saved again\n[[note-00004]] #again\n"};
  const wren::graph::LiveDocument live{w.note(5), "[[note-00001]]"};
  wren::graph::LinkRefresh refresh;
  refresh.refresh(w.root(), live);
  size_t saves = 0;
  for (auto _ : state) {
    std::ofstream(w.note(9), std::ios::binary | std::ios::trunc) << texts[saves++ % 2];
    auto scan = refresh.refresh(w.root(), live);
    auto backlinks = wren::graph::backlinks_in(*scan.index, *scan.resolved, w.note(5));
    benchmark::DoNotOptimize(backlinks.size() + scan.tag_index->size() + scan.graph->nodes.size());
    state.counters["notes_read"] = static_cast<double>(scan.notes_read);
  }
}
BENCHMARK(BM_LinkRefreshAllAfterSave)->Unit(benchmark::kMillisecond);

// The same three answers, each from a fresh read of every note.
void BM_FreshReadsAll(benchmark::State& state) {
  const auto& w = workspace();
  const wren::graph::LiveDocument live{w.note(5), "[[note-00001]]"};
  for (auto _ : state) {
    std::size_t sizes = 0;
    for (int answer = 0; answer < 3; ++answer) {
      const auto index = wren::graph::index_workspace(w.root(), live);
      const auto resolved = wren::graph::resolve_all_links(index);
      if (answer == 0) sizes += wren::graph::backlinks_in(index, resolved, w.note(5)).size();
      if (answer == 1) {
        wren::tags::TagIndexBuilder builder;
        for (const auto& note : index.notes) builder.add(note.path, wren::tags::note_tags(wren::graph::note_text(note.path, live)));
        sizes += std::move(builder).finish().size();
      }
      if (answer == 2) sizes += wren::graph::graph_of(index, resolved, wren::graph::GraphScope::Workspace, live.path).nodes.size();
    }
    benchmark::DoNotOptimize(sizes);
  }
}
BENCHMARK(BM_FreshReadsAll)->Unit(benchmark::kMillisecond);

// The three workspace calls as a window makes them after typing, each walking and stating the
// workspace through the shared refresh.
void BM_WorkspaceCallsAll(benchmark::State& state) {
  const auto& w = workspace();
  const wren::graph::LiveDocument live{w.note(5), "[[note-00001]]"};
  wren::graph::find_backlinks(w.root(), w.note(5), live);
  for (auto _ : state) {
    auto backlinks = wren::graph::find_backlinks(w.root(), w.note(5), live);
    auto tags = wren::tags::build_tag_index(w.root(), live);
    auto graph = wren::graph::build_graph(w.root(), wren::graph::GraphScope::Workspace, live.path, live.text);
    benchmark::DoNotOptimize(backlinks.size() + tags.size() + graph.nodes.size());
  }
}
BENCHMARK(BM_WorkspaceCallsAll)->Unit(benchmark::kMillisecond);

}  // namespace
