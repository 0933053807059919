#include "platform/sheet_holder.hpp"

#include "platform/dialog_window.hpp"

namespace wren::app {

SheetHolder::~SheetHolder() {
  release_.disconnect();
  parentMapped_.disconnect();
  if (sheet_) sheet_->hide();
}

Gtk::Window& SheetHolder::create(Gtk::Window& parent, const char* name, const char* title, int width, int height) {
  close();
  sheet_ = std::make_unique<Gtk::Window>();
  sheet_->set_name(name);
  sheet_->set_title(title);
  // This holder frees the sheet: it is not destroyed with its parent.
  attachDialog(sheet_->gobj(), parent.gobj(), true);
  sheet_->set_default_size(width, height);
  return *sheet_;
}

Gtk::Window& SheetHolder::open(Gtk::Window& parent, const char* name, const char* title, int width, int height) {
  Gtk::Window& sheet = create(parent, name, title, width, height);
  closeOnEscapeAndCtrlW(sheet.gobj());
  return sheet;
}

Gtk::Window& SheetHolder::openDismissable(Gtk::Window& parent, const char* name, const char* title, int width,
                                          int height, std::function<void()> dismiss, std::function<void()> escape) {
  if (!escape) escape = dismiss;
  Gtk::Window& sheet = create(parent, name, title, width, height);
  closeOnCtrlW(sheet.gobj());
  sheet.set_resizable(false);
  sheet.signal_close_request().connect(
      [dismiss] {
        dismiss();
        return true;
      },
      false);
  auto keys = Gtk::EventControllerKey::create();
  keys->signal_key_pressed().connect(
      [escape](guint keyval, guint, Gdk::ModifierType) {
        if (keyval != GDK_KEY_Escape) return false;
        escape();
        return true;
      },
      false);
  sheet.add_controller(keys);
  return sheet;
}

bool SheetHolder::keepShown(bool wanted, const std::function<void()>& build) {
  if (!wanted) {
    close();
    return false;
  }
  if (!sheet_) {
    build();
    if (sheet_) presentOverParent();
  }
  return sheet_ != nullptr;
}

void SheetHolder::presentOverParent() {
  // Shown before its window is on screen (a report pending at launch), the window manager has
  // nothing to place it over and puts it at the screen's corner: it waits for its window.
  Gtk::Window* parent = sheet_->get_transient_for();
  if (!parent || parent->get_mapped()) {
    sheet_->present();
    return;
  }
  parentMapped_.disconnect();
  parentMapped_ = parent->signal_map().connect([this] {
    parentMapped_.disconnect();
    if (sheet_) sheet_->present();
  });
}

Gtk::Label* sheetLine(const std::string& text, const char* cssClass) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_wrap(true);
  label->set_xalign(0);
  if (cssClass) label->add_css_class(cssClass);
  return label;
}

void SheetHolder::close() {
  parentMapped_.disconnect();
  if (!sheet_) return;
  sheet_->hide();
  // Let go of by its window, so that window's closing (which destroys the windows still over it)
  // cannot destroy a sheet this holder owns.
  sheet_->set_modal(false);
  sheet_->unset_transient_for();
  retired_.push_back(std::move(sheet_));
  if (release_.connected()) return;
  // Above the default idle priority, which a busy loop can hold back for seconds: a sheet left
  // that long can be freed in the same turn as its window's teardown, and the toolkit then sizes
  // its destroyed surface against the freed window.
  release_ = Glib::signal_idle().connect(
      [this] {
        retired_.clear();
        return false;
      },
      Glib::PRIORITY_HIGH_IDLE);
}

}  // namespace wren::app
