// The General tab's "Encryption" section and the two sheets that belong to it: the confirmation
// before encrypting (nothing is enabled until it has gone) and the window's recovery code sheet,
// which stands over the settings window while they show this window. The sheets open whichever
// tab is showing; the section itself shows only while the window has a workspace.
#pragma once

#include <gtkmm.h>

#include <memory>

#include "encryption/encryption_model.hpp"
#include "platform/sheet_holder.hpp"
#include "settings/encryption_confirmation.hpp"
#include "settings/gtk/settings_section.hpp"

namespace wren::app {

namespace encryption_names {
inline constexpr char kSection[] = "rt.encryption.section";
inline constexpr char kStatus[] = "rt.encryption.status";
inline constexpr char kHint[] = "rt.encryption.hint";
inline constexpr char kEnable[] = "rt.encryption.enable";
inline constexpr char kError[] = "rt.encryption.error";
inline constexpr char kSheet[] = "rt.encryption.confirmation";
inline constexpr char kExplanation[] = "rt.encryption.explanation";
inline constexpr char kCaption[] = "rt.encryption.caption";
inline constexpr char kPushedWarning[] = "rt.encryption.pushedWarning";
inline constexpr char kCancel[] = "rt.encryption.cancel";
inline constexpr char kConfirm[] = "rt.encryption.confirm";
}  // namespace encryption_names

// What the confirmation sheet holds: what enabling will do, Cancel and Encrypt Workspace.
class EnableEncryptionConfirmation : public Gtk::Box {
 public:
  EnableEncryptionConfirmation(const wrenfold_core::EncryptionPreflight& preflight, std::function<void()> onCancel,
                               std::function<void()> onConfirm);

  Gtk::Button& confirmButton() { return *confirm_; }

 private:
  Gtk::Button* confirm_ = nullptr;
};

// Null when the target has no encryption model.
std::unique_ptr<SettingsSection> makeEncryptionSection(const SettingsTarget& target);

}  // namespace wren::app
