// The General tab's "Encryption" section and the two sheets that belong to it: the confirmation
// before encrypting (nothing is enabled until it has gone) and the window's recovery code sheet,
// which stands over the settings window while they show this window. The sheets open whichever
// tab is showing; the section itself shows only while the window has a workspace.
#pragma once

#include <gtkmm.h>

#include <memory>

#include "encryption/encryption_model.hpp"
#include "platform/sheet_holder.hpp"
#include "encryption/encryption_confirmation.hpp"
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

class RecoveryCodeSheet;
class VersionHistoryModel;
class WorkspaceHistoryModel;

// What the section works on: the window's encryption model, its recovery code sheet (put over the
// settings while they show) and the histories reloaded once encryption is on (either may be null).
struct EncryptionSectionParts {
  EncryptionModel& encryption;
  RecoveryCodeSheet* recoveryCode = nullptr;
  std::shared_ptr<VersionHistoryModel> fileHistory = nullptr;
  std::shared_ptr<WorkspaceHistoryModel> workspaceHistory = nullptr;
};

std::unique_ptr<SettingsSection> makeEncryptionSection(const SettingsHost& host, EncryptionSectionParts parts);

}  // namespace wren::app
