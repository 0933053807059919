// The settings a window's features add: tabs of their own and sections of the General tab. The
// settings window builds them for the active window, anew each time that window changes.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <vector>

#include "document/editor_view_model.hpp"
#include "shell/app_model.hpp"
#include "shell/panel_state.hpp"

namespace wren::app {

// Both are the settings window's types (settings/gtk), made by the features' factories.
class SettingsPage;
class SettingsSection;

// What every page and section binds to: the app, the window's document and panel state, and the
// settings window their own sheets stand over.
struct SettingsHost {
  AppModel& app;
  EditorViewModel& model;
  PanelState& panels;
  GtkWindow* settingsWindow = nullptr;
};

class SettingsRegistry {
 public:
  using MakePage = std::function<std::unique_ptr<SettingsPage>(const SettingsHost&)>;
  using MakeSection = std::function<std::unique_ptr<SettingsSection>(const SettingsHost&)>;

  // Tabs stand in the order of their SettingsTab; sections below the General tab's own groups in
  // the order they were added.
  void addPage(MakePage make) { pages_.push_back(std::move(make)); }
  void addGeneralSection(MakeSection make) { sections_.push_back(std::move(make)); }

  const std::vector<MakePage>& pages() const { return pages_; }
  const std::vector<MakeSection>& generalSections() const { return sections_; }

 private:
  std::vector<MakePage> pages_;
  std::vector<MakeSection> sections_;
};

}  // namespace wren::app
