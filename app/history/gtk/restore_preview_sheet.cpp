/*
 * Shows what a workspace restore would change and passes the user's decision to the model. The
 * counts and file rows are filled once, from the preview the model holds when the sheet is built;
 * after that a change signal only updates the busy state. The sheet never closes itself: the
 * buttons and the close request call the model, and the owner removes the sheet when the preview
 * has gone.
 */
#include "history/gtk/restore_preview_sheet.hpp"

#include "platform/dialog_window.hpp"
#include "platform/icon_image.hpp"

#include "history/restore_preview_rows.hpp"

namespace wren::app {

RestorePreviewSheet::RestorePreviewSheet(Gtk::Window& parent, std::shared_ptr<WorkspaceHistoryModel> model)
    : model_(std::move(model)) {
  set_name("restorePreviewSheet");
  set_title("Restore Workspace");
  attachDialog(gobj(), parent.gobj(), true);
  // A height of -1 lets the contents decide, down to the minimum set below.
  set_default_size(420, -1);
  set_size_request(360, 240);
  title_.set_xalign(0);
  title_.add_css_class("title-4");
  scroller_.set_child(files_);
  scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  // Together with the natural height this lets a short list take only the room it needs: rows 90
  // pixels tall in all get 90, while 600 pixels of rows stop at 200 and scroll.
  scroller_.set_max_content_height(200);
  scroller_.set_propagate_natural_height(true);
  scroller_.set_name("rt.restore.files");
  auto* space = Gtk::make_managed<Gtk::Box>();
  // An empty box that takes the spare width, pushing the spinner and both buttons to the right.
  space->set_hexpand(true);
  restore_.set_name("rt.restore.confirm");
  restore_.add_css_class("suggested-action");
  cancel_.set_name("rt.restore.cancel");
  buttons_.append(*space);
  buttons_.append(spinner_);
  buttons_.append(cancel_);
  buttons_.append(restore_);
  column_.append(title_);
  column_.append(counts_);
  column_.append(scroller_);
  column_.append(buttons_);
  column_.set_margin(20);
  set_child(column_);
  set_default_widget(restore_);
  restore_.grab_focus();

  cancel_.signal_clicked().connect([this] { model_->cancelRestore(); });
  restore_.signal_clicked().connect([this] { model_->confirmRestore(); });
  // Closing the sheet any other way cancels too; the owner destroys it once the preview is gone.
  signal_close_request().connect(
      [this] {
        // During a restore a close request is swallowed: nothing is cancelled and the window
        // stays, matching the disabled Cancel button.
        if (!model_->isBusy()) model_->cancelRestore();
        return true;
      },
      false);
  fill();
  // Sets the buttons and spinner once by hand, in case the model is already busy when the sheet
  // opens.
  followBusy();
  changed_ = model_->changed.connect([this] { followBusy(); });
}

// The model is shared and can go on signalling after the sheet is destroyed.
RestorePreviewSheet::~RestorePreviewSheet() { changed_.disconnect(); }

// Adds rows without clearing old ones, so it may run only once for each sheet. With no preview it
// adds nothing.
void RestorePreviewSheet::fill() {
  const auto& preview = model_->restorePreview();
  if (!preview) return;
  for (const auto& line : restorePreviewCounts(*preview)) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    row->append(*iconImage(line.icon.c_str()));
    auto* text = Gtk::make_managed<Gtk::Label>(line.text);
    text->set_xalign(0);
    if (line.accent) text->add_css_class("accent");
    row->append(*text);
    counts_.append(*row);
  }
  // No entries: no list at all; entries all unchanged: the list with no rows.
  scroller_.set_visible(!preview->entries.empty());
  for (const auto& file : restorePreviewFiles(*preview)) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    auto* path = Gtk::make_managed<Gtk::Label>(file.path);
    // Cutting in the middle keeps both the top folder and the file name readable.
    path->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
    path->set_xalign(0);
    path->set_hexpand(true);
    path->add_css_class("caption");
    auto* action = Gtk::make_managed<Gtk::Label>(file.action);
    action->add_css_class("caption");
    action->add_css_class("dim-label");
    row->append(*path);
    row->append(*action);
    files_.append(*row);
  }
}

void RestorePreviewSheet::followBusy() {
  const bool busy = model_->isBusy();
  spinner_.set_visible(busy);
  spinner_.set_spinning(busy);
  cancel_.set_sensitive(!busy);
  restore_.set_sensitive(!busy);
}

}  // namespace wren::app
