// Git remote sync's part of a window: one model per window, told the window's workspace, its
// runs on the window's sync line; the sync buttons in the header bar; the conflicted-copies
// banner first over the document and the remote's message banner after the provider conflicts,
// then the banner that says where this device's text went when a pull replaced it.
// "Open Sync Settings" unfolds the remote's settings and opens the settings through a hook the
// settings window sets; until one is set it only sets the flags.
#pragma once

#include <functional>
#include <memory>

#include "document/gtk/window_context.hpp"
#include "sync/gtk/folder_sync_install.hpp"
#include "sync/gtk/git_remote_banners.hpp"
#include "sync/gtk/sync_toolbar_button.hpp"
#include "sync/sync_model.hpp"

namespace wren::app {

// Needs the window's folder sync (its part) installed first. The install and its model are the
// window's parts; the General tab gets the remote's section.
void installGitRemoteSync(WindowContext& window);

class GitRemoteSyncInstall {
 public:
  // `folder` lives as long as the window, which owns this.
  GitRemoteSyncInstall(WindowContext& window, FolderSyncInstall& folder);
  ~GitRemoteSyncInstall();

  SyncModel& model() { return *model_; }
  const std::shared_ptr<SyncModel>& shared() const { return model_; }
  // What "Open Sync Settings" opens once the flags are set.
  void setOpenSettings(std::function<void()> openSettings) { openSettings_ = std::move(openSettings); }

 private:
  void followWorkspace();

  EditorViewModel& editor_;
  std::shared_ptr<SyncModel> model_;
  std::function<void()> openSettings_ = [] {};
  std::unique_ptr<SyncToolbarButton> toolbar_;
  std::unique_ptr<SyncBanner> messageBanner_;
  std::unique_ptr<CopiesBanner> copiesBanner_;
  std::unique_ptr<SyncBanner> movedTextBanner_;
  std::vector<sigc::connection> connections_;
};

}  // namespace wren::app
