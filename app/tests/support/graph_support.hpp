// Graph data and a panel model on a manual clock for the graph tests.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "graph/graph_panel_model.hpp"
#include "support/manual_scheduler.hpp"

namespace wren::app::testing {

namespace core = wrenfold_core;

// Notes by title ("A" has the path "/n/A.md"); a title ending in "?" is a link to a missing note.
inline core::GraphData graphOf(const std::vector<std::string>& titles,
                               const std::vector<std::pair<std::string, std::string>>& links = {}) {
  core::GraphData data{{}, {}, false};
  for (const auto& title : titles) {
    const bool missing = !title.empty() && title.back() == '?';
    const std::string name = missing ? title.substr(0, title.size() - 1) : title;
    data.nodes.push_back({name, name, missing ? std::nullopt : std::optional<std::string>("/n/" + name + ".md"), !missing});
  }
  for (const auto& [source, target] : links) data.edges.push_back({source, target});
  return data;
}

// What the panel asked of its window.
struct HostLog {
  std::vector<std::string> opened, created, announced;
  std::optional<std::string> current;
  GraphPanelHost host() {
    return {[this] { return current; }, [this](const std::string& p) { opened.push_back(p); },
            [this](const std::string& t) { created.push_back(t); },
            [this](const std::string& t) { announced.push_back(t); }};
  }
};

// The core's layout, with two knobs: nodes named in `placed` are put there when they first
// arrive, and `movement` (when set) replaces the total movement a step reports.
struct TestEngine {
  std::map<std::string, Point> placed;
  std::optional<double> movement;
  int steps = 0;
  GraphLayoutEngine engine() {
    GraphLayoutEngine core = coreLayoutEngine();
    return {[this, merge = core.merge](const auto& existing, const auto& data, const auto& current, double w, double h,
                                       uint64_t seed) {
              auto result = merge(existing, data, current, w, h, seed);
              for (auto& node : result.nodes) {
                const bool isNew = std::none_of(existing.begin(), existing.end(),
                                                [&](const auto& e) { return e.id == node.id; });
                if (auto at = placed.find(node.id); isNew && at != placed.end()) {
                  node.x = at->second.x;
                  node.y = at->second.y;
                  node.vx = node.vy = 0;
                }
              }
              return result;
            },
            [this, step = core.step](const auto& motion, const auto& links, const auto& held, const auto& params) {
              ++steps;
              auto result = step(motion, links, held, params);
              if (movement) result.totalMovement = *movement;
              return result;
            },
            [] { return uint64_t{42}; }};
  }
};

}  // namespace wren::app::testing
