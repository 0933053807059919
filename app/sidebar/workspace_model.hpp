// What the sidebar shows of one window's workspace: the folder's tree (scanned off the main
// thread, the newest scan only), the search, and the open note's backlinks and tags, refreshed
// whenever the window's text reaches the core, another note opens, the note is saved or a folder
// is opened. Files chosen in the sidebar open through the window's navigation.
#pragma once

#include <sigc++/sigc++.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/editor_view_model.hpp"
#include "sidebar/backlinks_model.hpp"
#include "sidebar/expanded_folders.hpp"
#include "sidebar/workspace_search.hpp"

namespace wren::app {

class WorkspaceModel : public std::enable_shared_from_this<WorkspaceModel> {
 public:
  static std::shared_ptr<WorkspaceModel> create(std::shared_ptr<EditorViewModel> window, BackgroundServices services);
  ~WorkspaceModel();

  // The tree, the backlinks and the tags again.
  void refresh();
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
  ExpandedFolders& expanded() { return expanded_; }
  EditorViewModel& window() { return *window_; }

  sigc::signal<void()> treeChanged;

 private:
  WorkspaceModel(std::shared_ptr<EditorViewModel> window, BackgroundServices services);
  void refreshLinks();
  void refreshTree();

  std::shared_ptr<EditorViewModel> window_;
  BackgroundServices services_;
  std::shared_ptr<WorkspaceSearch> search_;
  std::shared_ptr<BacklinksModel> links_;
  ExpandedFolders expanded_;
  std::optional<wrenfold_core::WorkspaceNode> tree_;
  LatestRequest scans_;
  std::vector<sigc::connection> connections_;
};

}  // namespace wren::app
