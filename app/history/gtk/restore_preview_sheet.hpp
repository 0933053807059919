// The restore preview sheet: before anything is written, what restoring the workspace to a
// version will do (counts and the files touched), with Cancel and Restore (Return). While the
// restore runs both are disabled and a spinner turns; closing the sheet any way cancels.
#pragma once

#include <gtkmm.h>

#include <memory>

#include "history/workspace_history_model.hpp"

namespace wren::app {

class RestorePreviewSheet : public Gtk::Window {
 public:
  RestorePreviewSheet(Gtk::Window& parent, std::shared_ptr<WorkspaceHistoryModel> model);
  ~RestorePreviewSheet() override;

  Gtk::Button& cancelButton() { return cancel_; }

 private:
  void fill();
  void followBusy();

  std::shared_ptr<WorkspaceHistoryModel> model_;
  Gtk::Box column_{Gtk::Orientation::VERTICAL, 16};
  Gtk::Label title_{"Restore Workspace"};
  Gtk::Box counts_{Gtk::Orientation::VERTICAL, 6};
  Gtk::ScrolledWindow scroller_;
  Gtk::Box files_{Gtk::Orientation::VERTICAL, 4};
  Gtk::Box buttons_{Gtk::Orientation::HORIZONTAL, 8};
  Gtk::Spinner spinner_;
  Gtk::Button cancel_{"Cancel"};
  Gtk::Button restore_{"Restore"};
  sigc::connection changed_;
};

}  // namespace wren::app
