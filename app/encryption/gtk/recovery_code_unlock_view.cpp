/*
 * Asks for a recovery code and puts that form in the place of a settings action while the model
 * wants one. A RecoveryCodeSlot holds its action button permanently and, on each change of the
 * model, either shows it or hides it behind a new RecoveryCodeUnlockView. The view passes the
 * typed code to the model and shows the model's error; it does not judge the code itself. A view
 * that is no longer wanted is hidden at once but removed from an idle handler, since the change
 * often starts inside its own click handler.
 */
#include "encryption/gtk/recovery_code_unlock_view.hpp"
#include "platform/gtk_dialogs.hpp"

namespace wren::app {

// Whether the workspace is locked is read once, here, and fixes the heading, the explanation and
// the button's label. That is enough because the slot makes a new view each time it asks.
RecoveryCodeUnlockView::RecoveryCodeUnlockView(EncryptionModel& model)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 12), model_(model) {
  set_name(recovery_unlock_names::kView);
  set_margin_top(4);
  set_margin_bottom(4);

  // Turning encryption on again: the core's own sentence, shown as the error, says what is asked.
  const bool locked = model.status().encrypted;
  auto* heading = Gtk::make_managed<Gtk::Label>(locked ? "Workspace Encrypted" : "Encrypted Before");
  heading->add_css_class("heading");
  heading->set_xalign(0);
  append(*heading);
  if (locked) {
    auto* explanation = Gtk::make_managed<Gtk::Label>(
        "This workspace's version history is encrypted, and this device does not have its key. Enter the "
        "recovery code to unlock it.");
    explanation->add_css_class("caption");
    explanation->add_css_class("dim-label");
    explanation->set_wrap(true);
    explanation->set_xalign(0);
    append(*explanation);
  }
  if (!locked) unlock_->set_label("Turn On Encryption");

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
    // The code is copied out before the field is cleared, so it does not stay on screen and the
    // button turns insensitive through the changed handler. unlock() comes last because it may
    // cause the slot to hide this view.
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

// The action is kept by reference and stays a child of the box for good; only its visibility
// changes. It has to outlive the slot.
RecoveryCodeSlot::RecoveryCodeSlot(EncryptionModel& model, Gtk::Button& action, bool encrypted)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 0), model_(model), action_(action), encrypted_(encrypted) {
  append(action_);
  changed_ = model_.changed.connect([this] { follow(); });
  follow();
}

RecoveryCodeSlot::~RecoveryCodeSlot() {
  changed_.disconnect();
  leave_.disconnect();
  // The views follow the model too: they go now, not whenever the toolkit lets go of this box.
  removeUnlockViewsBut(nullptr);
}

void RecoveryCodeSlot::removeUnlockViewsBut(Gtk::Widget* kept) {
  for (Gtk::Widget* child = get_first_child(); child;) {
    // The next sibling is read before the removal, because a managed child may be destroyed as
    // soon as it leaves the box.
    Gtk::Widget* next = child->get_next_sibling();
    if (child != &action_ && child != kept) remove(*child);
    child = next;
  }
}

void RecoveryCodeSlot::follow() {
  // Both conditions are needed, since two slots watch the same model. When a code is wanted and
  // the workspace is encrypted, only the slot made with true asks; when it is not encrypted, only
  // the one made with false does.
  const bool asking = model_.status().encrypted == encrypted_ && model_.needsRecoveryCodeToUnlock();
  action_.set_visible(!asking);
  if (asking == (unlockView_ != nullptr)) return;
  if (asking) {
    unlockView_ = Gtk::make_managed<RecoveryCodeUnlockView>(model_);
    append(*unlockView_);
  } else {
    // Left from the view's own button handler: it goes once that handler has returned.
    unlockView_->set_visible(false);
    // Cleared at once, so that a new request before the idle handler runs gets a fresh view. The
    // box then briefly holds the old hidden view and the new one, and the handler, which reads
    // unlockView_ when it runs, removes only the old.
    unlockView_ = nullptr;
    leave_.disconnect();
    leave_ = Glib::signal_idle().connect([this] {
      removeUnlockViewsBut(unlockView_);
      return false;
    });
  }
}

namespace {

Gtk::Button& disableButton(std::function<void()> disable) {
  auto* button = Gtk::make_managed<Gtk::Button>("Disable Encryption");
  button->set_name(recovery_unlock_names::kDisable);
  button->set_halign(Gtk::Align::START);
  button->add_css_class("destructive-action");
  // Asked first: the history goes back to being stored in the clear.
  button->signal_clicked().connect([button, disable = std::move(disable)] {
    confirmFrom(*button, "Disable Encryption?",
                "This workspace's version history, and what you sync from it, will be stored without encryption.",
                "Disable Encryption", disable);
  });
  return *button;
}

}  // namespace

// The base class needs the button as a constructor argument, before any member of this class could
// exist, so a function makes it as a managed widget that the slot then takes in.
EncryptionDisableSlot::EncryptionDisableSlot(EncryptionModel& model, std::function<void()> disable)
    : RecoveryCodeSlot(model, disableButton(std::move(disable)), true) {}

}  // namespace wren::app
