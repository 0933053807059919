// The settings' "Version History" section: "Check for Orphaned History…" (reading "Checking…"
// while a check runs), the last failure in red, one row per orphaned history with its path (cut
// at the start), versions, last save and "Relink…", and a line that says what relinking does.
#pragma once

#include <gtkmm.h>

#include <memory>

#include "history/orphaned_history_model.hpp"
#include "settings/gtk/settings_section.hpp"

namespace wren::app {

class OrphanedHistorySection : public Gtk::Box {
 public:
  explicit OrphanedHistorySection(std::shared_ptr<OrphanedHistoryModel> model);
  ~OrphanedHistorySection() override;

  Gtk::Button& checkButton() { return check_; }
  const Gtk::Label& error() const { return error_; }
  Gtk::Box& rows() { return rows_; }
  const Gtk::Label& explanation() const { return explanation_; }
  const Gtk::Label& noneFound() const { return none_; }

 private:
  void follow();

  std::shared_ptr<OrphanedHistoryModel> model_;
  Gtk::Label header_{"Version History"};
  Gtk::Button check_;
  Gtk::Label error_;
  Gtk::Box rows_{Gtk::Orientation::VERTICAL, 4};
  Gtk::Label none_{"No orphaned history found."};
  Gtk::Label explanation_{
      "This folder's history is no longer found at its last known location. Point it at the folder's new location "
      "to restore it."};
  sigc::connection changed_;
};

// The section as the General tab holds it.
std::unique_ptr<SettingsSection> orphanedHistorySettings(std::shared_ptr<OrphanedHistoryModel> model);

}  // namespace wren::app
