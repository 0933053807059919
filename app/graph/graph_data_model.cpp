/*
 * Turns requests for graph data into delayed loads on a worker and hands the results back on the
 * main queue. Signals from the window, scope changes and activation all end in load, which first
 * waits on a timer and then runs the loader through runLatestOffMain. Callbacks hold the model
 * weakly, so a pending one does not keep it alive.
 */
#include "graph/graph_data_model.hpp"

#include "document/editor_view_model.hpp"
#include "support/logger.hpp"

namespace wren::app {

namespace core = wrenfold_core;

GraphDataLoader sessionGraphLoader(std::shared_ptr<core::DocumentSession> session) {
  return [session = std::move(session)](core::GraphScope scope) { return session->getGraphData(scope); };
}

std::shared_ptr<GraphDataModel> GraphDataModel::create(BackgroundServices services, GraphDataLoader loader) {
  return std::shared_ptr<GraphDataModel>(new GraphDataModel(services, std::move(loader)));
}

GraphDataModel::GraphDataModel(BackgroundServices services, GraphDataLoader loader)
    : services_(services), loader_(std::move(loader)) {}

GraphDataModel::~GraphDataModel() {
  for (auto& connection : connections_) connection.disconnect();
}

void GraphDataModel::follow(EditorViewModel& window) {
  std::weak_ptr<GraphDataModel> weak = weak_from_this();
  const auto reload = [weak] {
    if (auto self = weak.lock()) self->updateGraphData();
  };
  for (auto* signal : {&window.contentCommitted, &window.documentLoaded, &window.saved, &window.workspaceOpened}) {
    connections_.push_back(signal->connect(reload));
  }
}

void GraphDataModel::updateGraphData() {
  if (active_) load(kGraphReloadDelay);
}

void GraphDataModel::setActive(bool active) {
  if (active == active_) return;
  active_ = active;
  if (active) {
    load(Millis{0});
  } else {
    timer_.cancel();
    // Cancelling the timer stops only a load that has not started; this drops the result of one
    // already on a worker.
    loads_.invalidate();
  }
}

void GraphDataModel::setScope(core::GraphScope scope) {
  // While hidden, the scope is still stored and announced, but the reload waits for setActive.
  // Setting the same scope again also reloads.
  scope_ = scope;
  scopeChanged.emit();
  updateGraphData();
}

void GraphDataModel::toggleScope() {
  setScope(scope_ == core::GraphScope::local ? core::GraphScope::workspace : core::GraphScope::local);
}

void GraphDataModel::load(Millis delay) {
  std::weak_ptr<GraphDataModel> weak = weak_from_this();
  // The new timer takes the waiting one's place: requests at 0, 200 and 400 ms give one load at
  // 900 ms.
  timer_ = services_.scheduler.schedule(delay, [weak] {
    auto self = weak.lock();
    if (!self) return;
    struct Load {
      std::optional<core::GraphData> data;
      std::string error;
    };
    // The loader and scope are copied when the timer fires, so the worker uses the latest scope
    // without touching the model.
    runLatestOffMain(
        self->services_.workers, self->services_.main, self, self->loads_,
        [loader = self->loader_, scope = self->scope_] {
          try {
            return Load{loader(scope), {}};
          } catch (const core::WrenError& error) {
            return Load{std::nullopt, error.what()};
          }
        },
        [](GraphDataModel& model, Load result) {
          // A failed load keeps the previous data and does not emit `loaded`.
          if (!result.data) {
            Log::graph.error("Failed to update graph data: " + result.error);
            return;
          }
          model.data_ = std::move(*result.data);
          model.loaded.emit();
        });
  });
}

}  // namespace wren::app
