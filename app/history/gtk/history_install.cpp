#include "history/gtk/history_install.hpp"

#include "document/editor_view_model.hpp"
#include "history/gtk/timeline_panel.hpp"

namespace wren::app {

std::shared_ptr<VersionHistoryModel> installHistory(WindowContext& window, const std::shared_ptr<EditorViewModel>& document,
                                                    WorkerQueue& workers, MainQueue& main) {
  auto model = VersionHistoryModel::create(document, workers, main);
  std::weak_ptr<VersionHistoryModel> weak = model;
  Gtk::Window& parent = window.window;
  window.content.registerPanel({PanelState::ActivePane::timeline, kTimelineDivider, "timelineSidebarWidth", 280.0,
                                [weak, &parent, &appearance = document->appearance()]() -> std::unique_ptr<Gtk::Widget> {
                                  auto model = weak.lock();
                                  if (!model) return std::make_unique<Gtk::Box>();
                                  return std::make_unique<TimelinePanel>(model, parent, appearance);
                                }});
  return model;
}

}  // namespace wren::app
