// What the sidebar shows of one window's workspace: the folder's tree (scanned off the main
// thread, the newest scan only), the search, and the open note's backlinks and tags, refreshed
// whenever the window's text reaches the core, another note opens, the note is saved or a folder
// is opened. The tree follows the disk: each folder is watched, and a burst of changes lists only
// the folders whose entries changed again, then refreshes the tags and the search on show. Files
// chosen in the sidebar open through the window's navigation.
#pragma once

#include <sigc++/sigc++.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "document/editor_view_model.hpp"
#include "sidebar/backlinks_model.hpp"
#include "sidebar/workspace_search.hpp"

namespace wren::app {

class WorkspaceModel : public std::enable_shared_from_this<WorkspaceModel> {
 public:
  static std::shared_ptr<WorkspaceModel> create(std::shared_ptr<EditorViewModel> window, BackgroundServices services);
  ~WorkspaceModel();

  // Watches one folder, calling back with an entry's name and whether the folder's listing changed
  // (not only that entry's content); the watch lasts as long as the handle.
  using FolderWatch = std::function<std::shared_ptr<void>(
      const std::string& folder, std::function<void(const std::string& name, bool listingChanged)> changed)>;
  // Changes seen within this time of the first are followed together.
  static constexpr std::chrono::milliseconds kFollowDelay{150};

  // The tree, the backlinks and the tags again.
  void refresh();
  void setFolderWatch(FolderWatch watch);
  void openFile(const std::string& path);
  // Opens `path` and, only once it is this window's note, puts it back as it was at `commitHash`
  // (the core records the current text first). A file shown by another window is brought
  // forward there and restored nowhere.
  void restoreVersion(const std::string& path, const std::string& commitHash);

  const std::optional<wrenfold_core::WorkspaceNode>& tree() const { return tree_; }
  // The session's workspace root, else the open note's folder.
  std::optional<std::string> effectiveRoot() const;
  WorkspaceSearch& search() { return *search_; }
  BacklinksModel& links() { return *links_; }
  EditorViewModel& window() { return *window_; }

  sigc::signal<void()> treeChanged;

 private:
  WorkspaceModel(std::shared_ptr<EditorViewModel> window, BackgroundServices services);
  void refreshLinks();
  void refreshTree();
  void folderChanged(const std::string& folder, const std::string& name, bool listingChanged);
  void scheduleFollow();
  void followDisk();
  void watchFolders();

  std::shared_ptr<EditorViewModel> window_;
  BackgroundServices services_;
  std::shared_ptr<WorkspaceSearch> search_;
  std::shared_ptr<BacklinksModel> links_;
  std::optional<wrenfold_core::WorkspaceNode> tree_;
  LatestRequest scans_;
  bool scanning_ = false;
  FolderWatch watch_;
  std::map<std::string, std::shared_ptr<void>> watches_;
  // Seen since the last follow: folders whose entries changed, and the entries named.
  std::set<std::string> changedFolders_;
  std::set<std::string> changedEntries_;
  TimerHandle follow_;
  bool following_ = false;
  std::vector<sigc::connection> connections_;
};

}  // namespace wren::app
