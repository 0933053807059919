// The window's outside-change notice: a revealer at the top of the content with the message, its
// symbol and the buttons of its kind, tinted green for information and yellow for a conflict or a
// deletion. It shows the model's banner and calls the model's operations; the model closes
// information banners itself.
#pragma once

#include <gtkmm.h>

#include "outside_changes/outside_change_model.hpp"

namespace wren::app {

class OutsideChangeBanner : public Gtk::Revealer {
 public:
  explicit OutsideChangeBanner(OutsideChangeModel& model);
  ~OutsideChangeBanner() override;

  const Gtk::Label& message() const { return message_; }
  // The buttons on show, left to right.
  std::vector<Gtk::Button*> buttons();

 private:
  void show(const std::optional<ExternalChangeState>& state);
  void perform(BannerAction action);

  OutsideChangeModel& model_;
  Gtk::Box frame_{Gtk::Orientation::VERTICAL, 6};
  Gtk::Box heading_{Gtk::Orientation::HORIZONTAL, 8};
  Gtk::Image symbol_;
  Gtk::Label message_;
  Gtk::Box buttons_{Gtk::Orientation::HORIZONTAL, 12};
  Glib::RefPtr<Gtk::CssProvider> style_ = Gtk::CssProvider::create();
  sigc::connection changed_;
};

}  // namespace wren::app
