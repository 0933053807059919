#include "platform/sheet_holder.hpp"

namespace wren::app {

SheetHolder::~SheetHolder() {
  release_.disconnect();
  if (sheet_) sheet_->hide();
}

Gtk::Window& SheetHolder::open(Gtk::Window& parent, const char* name, const char* title, int width, int height) {
  close();
  sheet_ = std::make_unique<Gtk::Window>();
  sheet_->set_name(name);
  sheet_->set_title(title);
  sheet_->set_transient_for(parent);
  sheet_->set_modal(true);
  sheet_->set_default_size(width, height);
  return *sheet_;
}

Gtk::Window& SheetHolder::openDismissable(Gtk::Window& parent, const char* name, const char* title, int width,
                                          int height, std::function<void()> dismiss, std::function<void()> escape) {
  if (!escape) escape = dismiss;
  Gtk::Window& sheet = open(parent, name, title, width, height);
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
    if (sheet_) sheet_->present();
  }
  return sheet_ != nullptr;
}

Gtk::Label* sheetLine(const std::string& text, const char* cssClass) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_wrap(true);
  label->set_xalign(0);
  if (cssClass) label->add_css_class(cssClass);
  return label;
}

void SheetHolder::close() {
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
