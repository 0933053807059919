// A window's history encryption: its model, refreshed whenever the window's workspace changes
// (so a run cut short is taken up at the next start), and the recovery code sheet over the window.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "document/editor_view_model.hpp"
#include "encryption/gtk/recovery_code_view.hpp"
#include "shell/app_model.hpp"
#include "shell/gtk/window_context.hpp"

namespace wren::app {

class EncryptionInstall {
 public:
  EncryptionInstall(WindowContext& window, EditorViewModel& editor, AppModel& app);
  ~EncryptionInstall();

  EncryptionModel& model() { return model_; }
  RecoveryCodeSheet& recoveryCodeSheet() { return sheet_; }

 private:
  void followWorkspace();

  EditorViewModel& editor_;
  EncryptionModel model_;
  RecoveryCodeSheet sheet_;
  std::optional<std::string> root_;
  sigc::connection changed_;
};

}  // namespace wren::app
