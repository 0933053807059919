// The workspace sidebar of a window's leading pane: header with refresh, search field and history
// switch, backlinks and tags, the main area (a tag's files, search results, the tree, or the empty
// state) and the open-folder button.
#pragma once

#include <gtkmm.h>

#include <memory>
#include <vector>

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
  WorkspaceTreeView& tree() { return tree_; }
  Gtk::Stack& mainArea() { return main_; }
  WorkspaceModel& workspace() { return *workspace_; }

 private:
  void update();
  void open(const std::string& path);

  std::shared_ptr<WorkspaceModel> workspace_;
  Gtk::Window& parent_;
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
  std::vector<sigc::connection> connections_;
};

}  // namespace wren::app
