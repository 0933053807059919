// The settings page's advanced sync section: a group, closed unless the user or the banner's
// "Open Sync Settings" opened it, holding a short explanation and the git remote form. Its open
// state is the window's panel state flag, both ways. Shows nothing without a workspace.
#pragma once

#include <adwaita.h>
#include <gtkmm.h>

#include "shell/panel_state.hpp"
#include "sync/gtk/git_remote_controls.hpp"

namespace wren::app {

class AdvancedSyncSection : public Gtk::Box {
 public:
  static constexpr char kExpander[] = "rt.gitSync.advanced";

  AdvancedSyncSection(SyncModel& model, bool hasWorkspace, PanelState& panels);
  ~AdvancedSyncSection() override;

  void setHasWorkspace(bool hasWorkspace);

 private:
  void show();

  PanelState& panels_;
  bool hasWorkspace_;
  GtkWidget* expander_ = nullptr;  // one reference of its own, besides the widget tree's
  sigc::connection panelsChanged_;
};

}  // namespace wren::app
