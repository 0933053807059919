// The diff sheet: a modal window over the editor window with a heading, a subtitle and Done above
// the diff page. Return and Escape close it, as Done does; it follows the app's theme while open.
#pragma once

#include <gtkmm.h>

#include <functional>

#include "history/version_history_model.hpp"
#include "pages/gtk/diff_web_view.hpp"
#include "shell/appearance_model.hpp"

namespace wren::app {

class DiffSheet : public Gtk::Window {
 public:
  // `closed` runs when the sheet is dismissed by any means; the owner then destroys it.
  // `fontSize` is the comparison views' own text size (viewerFontSize), not the editor's.
  DiffSheet(Gtk::Window& parent, const VersionDiff& diff, AppearanceModel& appearance, double fontSize,
            std::function<void()> closed);
  ~DiffSheet() override;

  DiffWebView& diffView() { return view_; }
  Gtk::Button& doneButton() { return done_; }
  const Gtk::Label& heading() const { return heading_; }
  const Gtk::Label& subtitle() const { return subtitle_; }

 private:
  DiffInputs inputs() const;
  void dismiss();

  AppearanceModel& appearance_;
  double fontSize_;
  std::function<void()> closed_;
  std::string oldText_;
  std::string newText_;
  DiffWebView view_;
  Gtk::Box column_{Gtk::Orientation::VERTICAL};
  Gtk::Box header_{Gtk::Orientation::HORIZONTAL, 12};
  Gtk::Box titles_{Gtk::Orientation::VERTICAL, 4};
  Gtk::Label heading_;
  Gtk::Label subtitle_;
  Gtk::Button done_{"Done"};
  Gtk::Separator divider_;
  sigc::connection themeConnection_;
};

}  // namespace wren::app
