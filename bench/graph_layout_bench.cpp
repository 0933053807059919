// The front end runs one layout step per 16 ms frame; a 1,000-node step should stay under 4 ms.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "graph_layout.hpp"

namespace {

using wren::graph::GraphData;
using wren::graph::GraphEdge;
using wren::graph::GraphNode;
using namespace wren::graph_layout;

// A ring of notes, each also linked to the note ten further on, seeded as the front end seeds them.
MergeResult seeded_graph(int count) {
  GraphData data;
  for (int i = 0; i < count; ++i) {
    std::string id = "/w/note-" + std::to_string(i) + ".md";
    data.nodes.push_back(GraphNode{id, "Note " + std::to_string(i), id, true});
  }
  for (int i = 0; i < count; ++i) {
    data.edges.push_back(GraphEdge{data.nodes[i].id, data.nodes[(i + 1) % count].id});
    data.edges.push_back(GraphEdge{data.nodes[i].id, data.nodes[(i + 10) % count].id});
  }
  return graph_layout_merge({}, data, data.nodes[0].path, 1200.0, 900.0, 1);
}

void BM_LayoutStep(benchmark::State& state) {
  MergeResult graph = seeded_graph(static_cast<int>(state.range(0)));
  LayoutParams params = graph_layout_default_params(1200.0, 900.0, 1.0, std::nullopt);
  // Settle a little first so the measured step sees a realistic spread, not the initial burst.
  for (int i = 0; i < 30; ++i) graph.nodes = graph_layout_step(std::move(graph.nodes), graph.edges, params).nodes;
  for (auto _ : state) {
    StepResult result = graph_layout_step(graph.nodes, graph.edges, params);
    benchmark::DoNotOptimize(result.total_movement);
  }
}
BENCHMARK(BM_LayoutStep)->Arg(60)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_LayoutMerge(benchmark::State& state) {
  MergeResult graph = seeded_graph(static_cast<int>(state.range(0)));
  GraphData data;
  for (const auto& n : graph.nodes) data.nodes.push_back(GraphNode{n.id, n.title, n.path, n.exists});
  data.edges = graph.edges;
  for (auto _ : state) {
    MergeResult merged = graph_layout_merge(graph.nodes, data, data.nodes[1].path, 1200.0, 900.0, 5);
    benchmark::DoNotOptimize(merged.added_node_count);
  }
}
BENCHMARK(BM_LayoutMerge)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
