#include "encryption/gtk/recovery_code_unlock_view.hpp"

namespace wren::app {

RecoveryCodeUnlockView::RecoveryCodeUnlockView(EncryptionModel& model)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 12), model_(model) {
  set_name(recovery_unlock_names::kView);
  set_margin_top(4);
  set_margin_bottom(4);

  auto* heading = Gtk::make_managed<Gtk::Label>("Workspace Encrypted");
  heading->add_css_class("heading");
  heading->set_xalign(0);
  append(*heading);
  auto* explanation = Gtk::make_managed<Gtk::Label>(
      "This workspace's version history is encrypted, and this device does not have its key. Enter the "
      "recovery code to unlock it.");
  explanation->add_css_class("caption");
  explanation->add_css_class("dim-label");
  explanation->set_wrap(true);
  explanation->set_xalign(0);
  append(*explanation);

  field_->set_name(recovery_unlock_names::kField);
  field_->set_placeholder_text("Recovery code");
  field_->add_css_class("monospace");
  field_->set_input_hints(Gtk::InputHints::NO_SPELLCHECK | Gtk::InputHints::NO_EMOJI);
  append(*field_);

  error_->set_name(recovery_unlock_names::kError);
  error_->add_css_class("caption");
  error_->add_css_class("error");
  error_->set_wrap(true);
  error_->set_xalign(0);
  append(*error_);

  unlock_->set_name(recovery_unlock_names::kUnlock);
  unlock_->set_halign(Gtk::Align::START);
  unlock_->set_sensitive(false);
  // Only spaces still count as something typed: the core decides what a code may look like.
  field_->signal_changed().connect([this] { unlock_->set_sensitive(!field_->get_text().empty()); });
  unlock_->signal_clicked().connect([this] {
    const std::string typed = field_->get_text();
    field_->set_text("");
    model_.unlock(typed);
  });
  append(*unlock_);

  changed_ = model_.changed.connect([this] { showError(); });
  showError();
}

RecoveryCodeUnlockView::~RecoveryCodeUnlockView() { changed_.disconnect(); }

void RecoveryCodeUnlockView::showError() {
  const auto& message = model_.errorMessage();
  error_->set_text(message.value_or(""));
  error_->set_visible(message.has_value());
}

EncryptionDisableSlot::EncryptionDisableSlot(EncryptionModel& model, std::function<void()> disable)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 0), model_(model) {
  disable_->set_name(recovery_unlock_names::kDisable);
  disable_->set_halign(Gtk::Align::START);
  disable_->add_css_class("destructive-action");
  disable_->signal_clicked().connect(std::move(disable));
  append(*disable_);
  changed_ = model_.changed.connect([this] { follow(); });
  follow();
}

EncryptionDisableSlot::~EncryptionDisableSlot() {
  changed_.disconnect();
  leave_.disconnect();
}

void EncryptionDisableSlot::follow() {
  const bool locked = model_.status().encrypted && model_.needsRecoveryCodeToUnlock();
  disable_->set_visible(!locked);
  if (locked == (unlockView_ != nullptr)) return;
  if (locked) {
    unlockView_ = Gtk::make_managed<RecoveryCodeUnlockView>(model_);
    append(*unlockView_);
  } else {
    // Left from the view's own "Unlock" handler: it goes once that handler has returned.
    RecoveryCodeUnlockView* leaving = unlockView_;
    unlockView_ = nullptr;
    leaving->set_visible(false);
    leave_ = Glib::signal_idle().connect([this, leaving] {
      if (leaving->get_parent() == this) remove(*leaving);
      return false;
    });
  }
}

}  // namespace wren::app
