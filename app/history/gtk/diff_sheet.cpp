/*
 * Shows two texts compared in a web view, under a heading and a Done button. The sheet keeps its
 * own copies of both texts, so the caller's VersionDiff need not outlive the constructor, and
 * inputs() joins them with the current theme and font size whenever the view needs them. Done, the
 * closing keys and the window's close request all meet in dismiss(), which reports to the owner
 * once.
 */
#include "history/gtk/diff_sheet.hpp"

#include "history/gtk/sheet_dismissal.hpp"
#include "platform/dialog_window.hpp"

namespace wren::app {

// view_ is built from inputs(), which reads the appearance, the font size and both texts, so those
// members must stay declared before view_ in the class.
DiffSheet::DiffSheet(Gtk::Window& parent, const VersionDiff& diff, AppearanceModel& appearance, double fontSize,
                     std::function<void()> closed)
    : appearance_(appearance),
      fontSize_(fontSize),
      closed_(std::move(closed)),
      oldText_(diff.oldText),
      newText_(diff.newText),
      view_(inputs()) {
  set_name("diffSheet");
  set_title(diff.heading);
  attachDialog(gobj(), parent.gobj(), true);
  set_default_size(900, 600);
  set_size_request(600, 400);

  heading_.set_text(diff.heading);
  heading_.add_css_class("heading");
  subtitle_.set_text(diff.subtitle);
  subtitle_.add_css_class("dim-label");
  for (Gtk::Label* label : {&heading_, &subtitle_}) {
    label->set_xalign(0);
    label->set_ellipsize(Pango::EllipsizeMode::END);
  }
  titles_.append(heading_);
  titles_.append(subtitle_);
  titles_.set_hexpand(true);
  done_.set_name("rt.diff.done");
  done_.add_css_class("suggested-action");
  done_.set_valign(Gtk::Align::CENTER);
  done_.signal_clicked().connect([this] { dismiss(); });
  header_.append(titles_);
  header_.append(done_);
  header_.set_margin(12);
  view_.widget().set_vexpand(true);
  column_.append(header_);
  column_.append(divider_);
  column_.append(view_.widget());
  set_child(column_);
  // Return is Done's even while the comparison has the focus, so it is caught before the page.
  auto keys = Gtk::EventControllerKey::create();
  keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  keys->signal_key_pressed().connect(
      [this](guint keyval, guint, Gdk::ModifierType) {
        // Other keys return false and travel on to the focused widget, so scrolling and copying in
        // the page still work.
        if (keyval != GDK_KEY_Return && keyval != GDK_KEY_KP_Enter && keyval != GDK_KEY_Escape) return false;
        dismiss();
        return true;
      },
      false);
  add_controller(keys);
  set_default_widget(done_);
  done_.grab_focus();

  // A theme change sends the full inputs again; only the theme in them can differ, as the texts
  // and size are fixed.
  themeConnection_ = appearance_.changed.connect([this] { view_.update(inputs()); });
  signal_close_request().connect(
      [this] {
        dismiss();
        return true;  // the owner destroys the sheet
      },
      false);
}

// The appearance model is only referenced here and must not call into a sheet that is gone.
DiffSheet::~DiffSheet() { themeConnection_.disconnect(); }

DiffInputs DiffSheet::inputs() const { return {oldText_, newText_, appearance_.resolvedTheme(), fontSize_}; }

void DiffSheet::dismiss() { dismissOnce(*this, closed_); }

}  // namespace wren::app
