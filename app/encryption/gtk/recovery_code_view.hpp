// The screen that shows a new recovery code once: copy and print on the user's request, and
// "Continue" only after the user states the code is saved. The sheet that hosts it cannot be
// dismissed any other way, and closes when the model stops showing the code.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <string>

#include "encryption/encryption_model.hpp"
#include "platform/sheet_holder.hpp"

namespace wren::app {

namespace recovery_code_names {
inline constexpr char kSheet[] = "rt.recoveryCode.sheet";
inline constexpr char kCode[] = "rt.recoveryCode.code";
inline constexpr char kCopy[] = "rt.recoveryCode.copy";
inline constexpr char kPrint[] = "rt.recoveryCode.print";
inline constexpr char kSaved[] = "rt.recoveryCode.saved";
inline constexpr char kContinue[] = "rt.recoveryCode.continue";
}  // namespace recovery_code_names

// Prints `code` with the text of recoveryCodePrintText through the platform's print panel.
void printRecoveryCode(Gtk::Window* parent, const std::string& code);

class RecoveryCodeView : public Gtk::ScrolledWindow {
 public:
  using Printer = std::function<void(const std::string& code)>;
  RecoveryCodeView(EncryptionModel& model, Printer print);
  ~RecoveryCodeView() override;

 private:
  void follow();

  EncryptionModel& model_;
  Printer print_;
  Gtk::Switch* saved_ = Gtk::make_managed<Gtk::Switch>();
  Gtk::Button* continue_ = Gtk::make_managed<Gtk::Button>("Continue");
  sigc::connection changed_;
};

// The modal sheet, 480 × 520, over `parent` while the model shows a code.
class RecoveryCodeSheet {
 public:
  RecoveryCodeSheet(Gtk::Window& parent, EncryptionModel& model);
  // Puts the sheet over another window (the settings window while it shows this window's
  // settings); none puts it back over its own window. A sheet on screen moves with it.
  void standOver(Gtk::Window* parent);
  ~RecoveryCodeSheet();
  RecoveryCodeSheet(const RecoveryCodeSheet&) = delete;
  RecoveryCodeSheet& operator=(const RecoveryCodeSheet&) = delete;

  Gtk::Window* shown() const { return sheet_.get(); }

 private:
  void follow();

  Gtk::Window& home_;
  Gtk::Window* parent_;
  EncryptionModel& model_;
  SheetHolder sheet_;
  sigc::connection changed_;
};

}  // namespace wren::app
