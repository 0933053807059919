// The workspace sidebar of a window's leading pane: header with refresh, search field and history
// switch, backlinks and tags, the main area (a tag's files, search results, the tree, or the empty
// state) and the open-folder button. Each time it is shown it starts with an empty search and
// every folder folded.
#pragma once

#include <gtkmm.h>

#include <memory>
#include <vector>

#include "shell/gtk/themed_style.hpp"
#include "sidebar/expanded_folders.hpp"
#include "sidebar/gtk/link_sections_view.hpp"
#include "sidebar/gtk/search_results_view.hpp"
#include "sidebar/gtk/workspace_tree_view.hpp"
#include "sidebar/workspace_model.hpp"

namespace wren::app {

class SidebarView : public Gtk::Box {
 public:
  SidebarView(std::shared_ptr<WorkspaceModel> workspace, Gtk::Window& parent);
  ~SidebarView() override;

  Gtk::Entry& searchField() { return search_; }
  const Gtk::Label& openFolderLabel() const { return openFolderLabel_; }
  WorkspaceTreeView& tree() { return tree_; }
  Gtk::Stack& mainArea() { return main_; }
  WorkspaceModel& workspace() { return *workspace_; }

 private:
  void update();
  void open(const std::string& path);
  void showResults();

  std::shared_ptr<WorkspaceModel> workspace_;
  Gtk::Window& parent_;
  ThemedStyle style_;
  // View state: each showing of the sidebar starts with every folder folded.
  ExpandedFolders expanded_;
  Gtk::Entry search_;
  Gtk::Box historyRow_{Gtk::Orientation::HORIZONTAL, 6};
  Gtk::Switch history_;
  LinkSectionsView sections_;
  Gtk::Stack main_;
  TagFilesView tagFiles_;
  SearchResultsView results_;
  WorkspaceTreeView tree_;
  Gtk::Box empty_{Gtk::Orientation::VERTICAL, 8};
  Gtk::Button openFolder_;
  Gtk::Label openFolderLabel_;
  std::vector<sigc::connection> connections_;
};

}  // namespace wren::app
