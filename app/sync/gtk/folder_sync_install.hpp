// Folder sync's part of a window: one model per window, told the window's workspace, and an
// exchange when the window becomes active or inactive and every 60 seconds, each off the main
// thread on the window's own sync line, an activation's exchange followed by the open note's
// outside-change check; the provider-conflicts and message banners over the document.
#pragma once

#include <memory>

#include "document/gtk/window_context.hpp"
#include "sync/folder_sync_model.hpp"
#include "sync/gtk/provider_conflicts_banner.hpp"
#include "sync/gtk/sync_banner.hpp"

namespace wren::app {

// The install and its model are the window's parts; the General tab gets the folder sync section.
void installFolderSync(WindowContext& window);

class FolderSyncInstall {
 public:
  explicit FolderSyncInstall(WindowContext& window);
  ~FolderSyncInstall();

  FolderSyncModel& model() { return *model_; }
  const std::shared_ptr<FolderSyncModel>& shared() const { return model_; }
  // The window's one line of sync work: remote runs go on it too, so no two syncs of the
  // workspace's history overlap.
  WorkerQueue& line() { return line_; }

 private:
  void followWorkspace();

  EditorViewModel& editor_;
  std::shared_ptr<FolderSyncModel> model_;
  std::unique_ptr<CopiesBanner> conflictsBanner_;
  std::unique_ptr<SyncBanner> messageBanner_;
  std::vector<sigc::connection> connections_;
  // Declared last so it is stopped first: an exchange still running finishes before the model goes.
  WorkerQueue line_{1};
};

}  // namespace wren::app
