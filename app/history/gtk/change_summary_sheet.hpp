// The change summary sheet: "Summarise Changes" and Done over the answer as it streams in (the
// error in red, else the text, which can be selected, else the typing dots while waiting), and Cancel
// while it streams. Done only closes; the owner resets the model when the sheet goes.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <memory>

#include "history/change_summary_model.hpp"
#include "shell/gtk/typing_indicator_view.hpp"

namespace wren::app {

class ChangeSummarySheet : public Gtk::Window {
 public:
  ChangeSummarySheet(Gtk::Window& parent, std::shared_ptr<ChangeSummaryModel> model, std::function<void()> closed);
  ~ChangeSummarySheet() override;

  const Gtk::Label& text() const { return text_; }
  const Gtk::Label& error() const { return error_; }
  const TypingIndicatorView& typing() const { return typing_; }
  Gtk::Button& cancelButton() { return cancel_; }
  Gtk::Button& doneButton() { return done_; }

 private:
  void follow();
  void dismiss();

  std::shared_ptr<ChangeSummaryModel> model_;
  std::function<void()> closed_;
  Gtk::Box column_{Gtk::Orientation::VERTICAL, 12};
  Gtk::Box header_{Gtk::Orientation::HORIZONTAL};
  Gtk::Label title_{"Summarise Changes"};
  Gtk::Button done_{"Done"};
  Gtk::ScrolledWindow scroller_;
  Gtk::Box body_{Gtk::Orientation::VERTICAL, 8};
  Gtk::Label text_;
  Gtk::Label error_;
  TypingIndicatorView typing_;
  Gtk::Button cancel_{"Cancel"};
  sigc::connection changed_;
};

}  // namespace wren::app
