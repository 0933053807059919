// A window's knowledge-graph data: the chosen scope (the open note's neighbourhood or the whole
// workspace) and the graph loaded for it on a worker, 0.5 s after the last request, the newest
// request's result only. Loads run only while the panel is shown (showing it loads at once), and
// every completed load is announced, equal data included, so a panel emptied by a scope switch
// fills again whatever comes back.
#pragma once

#include <sigc++/sigc++.h>

#include <functional>
#include <memory>
#include <vector>

#include "support/refresh_slot.hpp"
#include "wrenfold_core/wrenfold_core.hpp"

namespace wren::app {

class EditorViewModel;

// The core's graph query, run on a worker; it may throw WrenError.
using GraphDataLoader = std::function<wrenfold_core::GraphData(wrenfold_core::GraphScope scope)>;
GraphDataLoader sessionGraphLoader(std::shared_ptr<wrenfold_core::DocumentSession> session);

inline constexpr Millis kGraphReloadDelay{500};

class GraphDataModel : public std::enable_shared_from_this<GraphDataModel> {
 public:
  static std::shared_ptr<GraphDataModel> create(BackgroundServices services, GraphDataLoader loader);
  ~GraphDataModel();

  // Reloads after each text the core took, each note opened or saved and each folder opened.
  void follow(EditorViewModel& window);
  // Loads 0.5 s after the last request (while active).
  void updateGraphData();
  // Shown: loads at once; hidden: no load runs and a waiting one is dropped.
  void setActive(bool active);
  bool active() const { return active_; }

  const wrenfold_core::GraphData& graphData() const { return data_; }
  wrenfold_core::GraphScope scope() const { return scope_; }
  // Stores the scope, then reloads for it.
  void setScope(wrenfold_core::GraphScope scope);
  void toggleScope();

  // After every load that came back, whether or not the data changed.
  sigc::signal<void()> loaded;
  sigc::signal<void()> scopeChanged;

 private:
  GraphDataModel(BackgroundServices services, GraphDataLoader loader);
  void load(Millis delay);

  BackgroundServices services_;
  GraphDataLoader loader_;
  wrenfold_core::GraphData data_{{}, {}, false};
  wrenfold_core::GraphScope scope_ = wrenfold_core::GraphScope::local;
  bool active_ = false;
  TimerHandle timer_;
  LatestRequest loads_;
  std::vector<sigc::connection> connections_;
};

}  // namespace wren::app
