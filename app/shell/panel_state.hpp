// Which side panels a window shows, its editor/preview mode and the settings tab to open; and
// the arithmetic of the panel dividers.
#pragma once

#include <sigc++/sigc++.h>

#include <optional>
#include <string_view>

namespace wren::app {

class PanelState {
 public:
  enum class ActivePane { workspace, graph, timeline, aiAssistant };
  enum class SettingsTab { appearance, general, aiAssistant, privacy, publishing };
  enum ViewMode { editorOnly = 0, previewOnly = 1, split = 2 };

  static std::optional<ActivePane> paneFromRawValue(std::string_view raw);

  bool showingWorkspace() const { return showingWorkspace_; }
  bool showingGraph() const { return showingGraph_; }
  bool showingTimeline() const { return showingTimeline_; }
  bool isAiAssistantOpen() const { return isAiAssistantOpen_; }
  SettingsTab settingsTab() const { return settingsTab_; }
  bool expandGitRemoteSettings() const { return expandGitRemoteSettings_; }
  int viewMode() const { return viewMode_; }
  bool showing(ActivePane pane) const;

  void setShowingWorkspace(bool value) { set(showingWorkspace_, value); }
  void setShowingGraph(bool value) { set(showingGraph_, value); }
  void setShowingTimeline(bool value) { set(showingTimeline_, value); }
  void setAiAssistantOpen(bool value) { set(isAiAssistantOpen_, value); }
  void setSettingsTab(SettingsTab value) { set(settingsTab_, value); }
  void setExpandGitRemoteSettings(bool value) { set(expandGitRemoteSettings_, value); }
  void setViewMode(int value) { set(viewMode_, value); }
  void setShowing(ActivePane pane, bool value);

  // Opening one of the three left panels closes the other two; the assistant is independent.
  void toggle(ActivePane pane);

  // Every write, one notice each.
  sigc::signal<void()> changed;

 private:
  template <typename T>
  void set(T& field, T value) {
    field = value;
    changed.emit();
  }

  bool showingWorkspace_ = false;
  bool showingGraph_ = false;
  bool showingTimeline_ = false;
  bool isAiAssistantOpen_ = false;
  SettingsTab settingsTab_ = SettingsTab::appearance;
  bool expandGitRemoteSettings_ = false;
  int viewMode_ = editorOnly;
};

// A drag always counts from the width at its start, so overshooting a bound loses no distance.
double dividerDragWidth(double dragStartWidth, double translation, double minWidth, double maxWidth, bool inverted);

}  // namespace wren::app
