// What a feature folder's install(...) may extend in one window: its actions, its content view
// (panels and banners) and its panel state. The window itself holds no feature's code.
#pragma once

#include "shell/gtk/editor_window.hpp"

namespace wren::app {

struct WindowContext {
  EditorWindow& window;
  ActionHandlers& actions;
  ContentView& content;
  PanelState& panels;

  explicit WindowContext(EditorWindow& w) : window(w), actions(w.actions()), content(w.content()), panels(w.panels()) {}
};

}  // namespace wren::app
