// Asking for the recovery code on a device that does not hold it, and the places in the settings'
// encryption section where it stands instead of an action: "Disable Encryption" while the
// workspace is locked, "Enable Encryption..." while turning it on again waits for the earlier code.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <string>

#include "encryption/encryption_model.hpp"

namespace wren::app {

namespace recovery_unlock_names {
inline constexpr char kView[] = "rt.recoveryUnlock.view";
inline constexpr char kField[] = "rt.recoveryUnlock.field";
inline constexpr char kError[] = "rt.recoveryUnlock.error";
inline constexpr char kUnlock[] = "rt.recoveryUnlock.unlock";
inline constexpr char kDisable[] = "rt.encryption.disable";
}  // namespace recovery_unlock_names

class RecoveryCodeUnlockView : public Gtk::Box {
 public:
  explicit RecoveryCodeUnlockView(EncryptionModel& model);
  ~RecoveryCodeUnlockView() override;

 private:
  void showError();

  EncryptionModel& model_;
  Gtk::Entry* field_ = Gtk::make_managed<Gtk::Entry>();
  Gtk::Label* error_ = Gtk::make_managed<Gtk::Label>();
  Gtk::Button* unlock_ = Gtk::make_managed<Gtk::Button>("Unlock");
  sigc::connection changed_;
};

// An action of the encryption section, or the unlock view in its place while the model asks for
// a code this device does not hold: with `encrypted` true, to unlock the workspace (in place of
// "Disable Encryption"); with it false, to turn encryption on again (in place of "Enable").
class RecoveryCodeSlot : public Gtk::Box {
 public:
  RecoveryCodeSlot(EncryptionModel& model, Gtk::Button& action, bool encrypted);
  ~RecoveryCodeSlot() override;

 private:
  void follow();
  // Every unlock view but `kept` (the one shown, or none) leaves the slot.
  void removeUnlockViewsBut(Gtk::Widget* kept);

  EncryptionModel& model_;
  Gtk::Button& action_;
  bool encrypted_;
  RecoveryCodeUnlockView* unlockView_ = nullptr;  // made anew each time it appears, so its field starts empty
  sigc::connection changed_;
  sigc::connection leave_;
};

// "Disable Encryption", or the unlock view while the workspace is encrypted and this device has
// no code for it. `disable` is the section's action for the button.
class EncryptionDisableSlot : public RecoveryCodeSlot {
 public:
  EncryptionDisableSlot(EncryptionModel& model, std::function<void()> disable);
};

}  // namespace wren::app
