// The header bar's sync controls: the folder sync button and, after it, the git remote button,
// each shown when the window's workspace offers it, with progress in place of its icon while its
// sync runs (and pressing it disabled then).
#pragma once

#include <gtkmm.h>

#include <functional>

#include "sync/folder_sync_model.hpp"
#include "sync/sync_model.hpp"

namespace wren::app {

namespace sync_toolbar_names {
inline constexpr char kFolderButton[] = "rt.sync.folderButton";
inline constexpr char kGitButton[] = "rt.sync.gitButton";
}  // namespace sync_toolbar_names

class SyncToolbarButton : public Gtk::Box {
 public:
  SyncToolbarButton(SyncModel& git, FolderSyncModel& folder, std::function<bool()> hasWorkspace);
  ~SyncToolbarButton() override;

  void refresh();

 private:
  SyncModel& git_;
  FolderSyncModel& folder_;
  std::function<bool()> hasWorkspace_;
  Gtk::Button folderButton_, gitButton_;
  std::vector<sigc::connection> connections_;
};

}  // namespace wren::app
