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

void SheetHolder::close() {
  if (!sheet_) return;
  sheet_->hide();
  release_.disconnect();
  retired_ = std::move(sheet_);
  release_ = Glib::signal_idle().connect([this] {
    retired_.reset();
    return false;
  });
}

}  // namespace wren::app
