// One frame of the knowledge-graph panel as the frame clock runs it: the layout step through the
// core (the nodes' numbers across the interface and back included) and the paint of links, nodes, chips
// with their placement and the focus ring, onto an image of the panel's size. Goal: under 8 ms
// for 1,000 notes and 3,000 links; 5,000 notes and 15,000 links are reported. A held node keeps
// the layout awake, so every frame steps.
#include <benchmark/benchmark.h>

#include <ctime>
#include <fstream>
#include <random>
#include <string>

#include "graph/graph_panel_model.hpp"
#include "graph/gtk/graph_painter.hpp"
#include "support/manual_scheduler.hpp"

namespace {

using namespace wren::app;
namespace core = wrenfold_core;

// Notes with random links (a fixed seed), every tenth one not written yet.
core::GraphData randomGraph(int notes, int links) {
  core::GraphData data{{}, {}, false};
  for (int i = 0; i < notes; ++i) {
    const std::string id = "/w/note-" + std::to_string(i) + ".md";
    const bool exists = i % 10 != 0;
    data.nodes.push_back({id, "Note about topic " + std::to_string(i), exists ? std::optional(id) : std::nullopt, exists});
  }
  std::mt19937 random(7);
  std::uniform_int_distribution<int> pick(0, notes - 1);
  for (int i = 0; i < links; ++i) data.edges.push_back({data.nodes[pick(random)].id, data.nodes[pick(random)].id});
  return data;
}

const GraphPalette kPalette = graphPalette(core::ThemeTokens{
    "Light", false, "#ffffff", "#f5f5f7", "#e8e8ed", "#1d1d1f", "#424245", "#86868b", "#007aff", "#005ecb",
    "#d2d2d7", "#e5e5ea", "#ff3b30", "#ff9500", "#34c759", "#ffffff", "#f5f5f7", "#007aff", "#b3d7ff", "vs"});

// The core's layout, seeded the same every run, so every run lays out the same graph.
GraphLayoutEngine seededEngine() {
  GraphLayoutEngine engine = coreLayoutEngine();
  engine.seed = [] { return uint64_t{7}; };
  return engine;
}

// A panel on `notes` notes with three links each, past the first burst, one node held.
struct HeldGraph {
  explicit HeldGraph(int notes) {
    model.canvasAppeared(400, 700, randomGraph(notes, notes * 3));
    model.canvasFocusChanged(true);
    for (int i = 0; i < 30; ++i) model.stepSimulation();
    const VisualNode& held = model.nodes()[1];
    const Point at = model.viewport().screenPoint({held.x, held.y});
    model.dragChanged({at, at, {}});
  }
  ManualScheduler clock;
  GraphPanelModel model{clock, GraphPanelHost{[] { return std::optional<std::string>("/w/note-1.md"); }, {}, {}, {}},
                        seededEngine()};
  Cairo::RefPtr<Cairo::ImageSurface> surface = Cairo::ImageSurface::create(Cairo::Surface::Format::ARGB32, 400, 700);
  Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create(surface);
  GraphPainter painter;
};

void BM_GraphFrame(benchmark::State& state) {
  HeldGraph graph(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    graph.model.stepSimulation();
    graph.painter.paint(graph.cr, graph.model, kPalette);
    graph.surface->flush();
  }
}
BENCHMARK(BM_GraphFrame)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// The frame's two halves apart.
void BM_GraphStep(benchmark::State& state) {
  HeldGraph graph(static_cast<int>(state.range(0)));
  for (auto _ : state) graph.model.stepSimulation();
}
BENCHMARK(BM_GraphStep)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_GraphPaint(benchmark::State& state) {
  HeldGraph graph(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    graph.painter.paint(graph.cr, graph.model, kPalette);
    graph.surface->flush();
  }
}
BENCHMARK(BM_GraphPaint)->Arg(1000)->Unit(benchmark::kMillisecond);

double processCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::string loadAverage() {
  std::ifstream file("/proc/loadavg");
  std::string one, five, fifteen;
  file >> one >> five >> fifteen;
  return "load " + one + " " + five + " " + fifteen;
}

// The whole-workspace graph from its first population until the layout sleeps, every frame
// stepped and painted as the frame clock would. Goal: under 3 CPU seconds for 3,000 notes.
void BM_GraphSettle(benchmark::State& state) {
  const int notes = static_cast<int>(state.range(0));
  const double width = static_cast<double>(state.range(1)), height = static_cast<double>(state.range(2));
  const auto data = randomGraph(notes, notes * 3);
  ManualScheduler clock;
  int steps = 0;
  double stepping = 0, painting = 0;
  for (auto _ : state) {
    GraphPanelModel model{clock, GraphPanelHost{[] { return std::optional<std::string>("/w/note-1.md"); }, {}, {}, {}},
                          seededEngine()};
    auto surface = Cairo::ImageSurface::create(Cairo::Surface::Format::ARGB32, static_cast<int>(width),
                                               static_cast<int>(height));
    auto cr = Cairo::Context::create(surface);
    GraphPainter painter;
    model.canvasAppeared(width, height, data);
    steps = 0;
    stepping = painting = 0;
    while (model.wantsFrames()) {
      const double before = processCpuSeconds();
      model.stepSimulation();
      const double stepped = processCpuSeconds();
      painter.paint(cr, model, kPalette);
      surface->flush();
      painting += processCpuSeconds() - stepped;
      stepping += stepped - before;
      ++steps;
    }
  }
  state.counters["steps"] = steps;
  state.counters["step_cpu_s"] = stepping;
  state.counters["paint_cpu_s"] = painting;
  state.SetLabel(loadAverage());
}
BENCHMARK(BM_GraphSettle)
    ->Args({3000, 400, 700})
    ->Args({3000, 1200, 900})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
