// A window's history encryption: its model, refreshed whenever the window's workspace changes
// (so a run cut short is taken up at the next start), and the recovery code sheet over the window.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "document/gtk/window_context.hpp"
#include "encryption/gtk/recovery_code_view.hpp"

namespace wren::app {

// The install and its model are the window's parts; the General tab gets the Encryption section.
void installEncryption(WindowContext& window);
// Another device's history came in (by a pull or a folder-sync import), perhaps sealed: the
// window reads its encryption state again, so the unlock view follows.
void followIncomingHistory(Parts& parts, const std::optional<std::string>& workspaceRoot);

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
