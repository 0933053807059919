// All a feature's install(WindowContext&) may use and extend in one window: its actions, header,
// content (panels and banners) and panel state; the document and its editor page; the app
// model and the queues; the parts the window keeps for its features, and the settings it offers.
// The window itself holds no feature's code: the one list of installs is the top file's.
#pragma once

#include <sigc++/sigc++.h>

#include <memory>
#include <string>

#include "document/editor_view_model.hpp"
#include "document/gtk/settings_registry.hpp"
#include "support/parts.hpp"
#include "shell/leave_document.hpp"
#include "pages/gtk/editor_web_view.hpp"
#include "shell/gtk/editor_window.hpp"

namespace wren::app {

struct WindowContext {
  EditorWindow& window;
  ActionHandlers& actions;
  ContentView& content;
  PanelState& panels;
  std::shared_ptr<EditorViewModel> document;
  EditorWebView& editor;
  // Images the editor page pasted itself (the keys' paste is taken before the page).
  sigc::signal<void(const std::string& bytes)>& editorImagePasted;
  // Every save and leave first takes the editor page's text through this.
  TakeEditorText takeEditorText;
  AppModel& app;
  Scheduler& scheduler;
  MainQueue& main;
  WorkerQueue& workers;
  const std::string& windowId;
  Parts& parts;
  SettingsRegistry& settings;
  // Emitted first as the window goes, before it leaves the window registry.
  sigc::signal<void()>& closing;

  // Registers the panel and the handler of its toggle action.
  void addPanel(PanelSpec spec) {
    const PanelState::ActivePane pane = spec.pane;
    actions.on(spec.toggleAction, [&panels = panels, pane] { panels.toggle(pane); });
    content.registerPanel(std::move(spec));
  }
  // A feature's controls at the header bar's end, before the primary menu.
  void packHeaderEnd(Gtk::Widget& widget) { window.packHeaderEnd(widget); }
  // Opens the settings window for the active window, which is this one when its button is pressed.
  std::function<void()> openSettings() const {
    return [&window = window] {
      if (auto application = window.get_application(); application && application->has_action("settings")) {
        application->activate_action("settings");
      }
    };
  }
};

}  // namespace wren::app
