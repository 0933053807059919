// The workspace tree: a Gtk::ListView over a Gtk::TreeListModel, so only the rows on screen
// have widgets, whatever the folder's size. Which folders are unfolded is the workspace model's
// set of paths: a click on a folder toggles it there and the rows follow, so a rebuilt tree and
// a folder unfolded again show the folders inside as they were. Right and Left unfold and fold the
// focused folder.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sidebar/expanded_folders.hpp"

namespace wren::app {

class WorkspaceTreeView : public Gtk::ScrolledWindow {
 public:
  WorkspaceTreeView(ExpandedFolders& expanded, std::function<void(const std::string&)> openFile);
  ~WorkspaceTreeView() override { keepScroll_.disconnect(); }

  // Shows `tree` (the root has no row of its own); null shows nothing.
  void setTree(const std::optional<wrenfold_core::WorkspaceNode>& tree);
  Gtk::ListView& list() { return list_; }
  // Rows currently in the list model (unfolded descendants included), for tests.
  guint rowCount() const;
  // The row showing `path`, when it is on the list.
  std::optional<guint> rowOf(const std::string& path) const;
  // Each row on the list as its relative path, indented by one space per level, for tests.
  std::vector<std::string> shownRows() const;

 private:
  void activate(guint position);
  // Folds or unfolds the folder whose row has the keyboard focus; false when none has.
  bool foldFocused(bool fold);
  // Unfolds the rows under `row` whose folders the set names, at every depth.
  void restoreExpansion(const Glib::RefPtr<Gtk::TreeListRow>& row);

  ExpandedFolders& expanded_;
  std::function<void(const std::string&)> openFile_;
  std::shared_ptr<const wrenfold_core::WorkspaceNode> root_;
  Glib::RefPtr<Gtk::TreeListModel> rows_;
  Gtk::ListView list_;
  sigc::connection keepScroll_;
};

}  // namespace wren::app
