// The settings form that connects a workspace's history to a git remote: URL, user name and
// token bound to the model's drafts, Save and Test Connection, the status line, the last result
// and Disconnect Remote. Every behaviour is the model's; the form shows it and calls it.
#pragma once

#include <gtkmm.h>

#include "sync/sync_model.hpp"

namespace wren::app {

namespace git_remote_controls_names {
inline constexpr char kUrl[] = "rt.gitSync.url";
inline constexpr char kUsername[] = "rt.gitSync.username";
inline constexpr char kToken[] = "rt.gitSync.token";
inline constexpr char kSave[] = "rt.gitSync.save";
inline constexpr char kTest[] = "rt.gitSync.test";
inline constexpr char kProgress[] = "rt.gitSync.progress";
inline constexpr char kStatus[] = "rt.gitSync.status";
inline constexpr char kError[] = "rt.gitSync.error";
inline constexpr char kSuccess[] = "rt.gitSync.success";
inline constexpr char kPulled[] = "rt.gitSync.pulled";
inline constexpr char kDisconnect[] = "rt.gitSync.disconnect";
}  // namespace git_remote_controls_names

class GitRemoteControls : public Gtk::Box {
 public:
  explicit GitRemoteControls(SyncModel& model);
  ~GitRemoteControls() override;

 private:
  void show();
  void addField(int row, const char* title, Gtk::Widget& field);

  SyncModel& model_;
  bool showing_ = false;  // set while the model's state is put on the widgets, so they do not call it back
  Gtk::Grid fields_;
  Gtk::Entry url_, username_;
  Gtk::PasswordEntry token_;
  Gtk::Box buttons_{Gtk::Orientation::HORIZONTAL, 6};
  Gtk::Button save_{"Save"}, test_{"Test Connection"}, disconnect_{"Disconnect Remote"};
  Gtk::Spinner progress_;
  Gtk::Box status_{Gtk::Orientation::HORIZONTAL, 6};
  Gtk::Image statusIcon_;
  Gtk::Label statusText_, error_;
  Gtk::Box success_{Gtk::Orientation::VERTICAL, 2};
  Gtk::Label successText_, pulled_;
  sigc::connection changed_;
};

}  // namespace wren::app
