#include "encryption/gtk/encryption_install.hpp"

namespace wren::app {

EncryptionInstall::EncryptionInstall(WindowContext& window, EditorViewModel& editor, AppModel& app)
    : editor_(editor),
      model_(EncryptionServices{app.core(), *app.keychain(), app.userDefaults(), app.encryptionKeysForgotten}),
      sheet_(window.window, model_) {
  changed_ = editor.changed.connect([this] { followWorkspace(); });
  followWorkspace();
}

EncryptionInstall::~EncryptionInstall() { changed_.disconnect(); }

void EncryptionInstall::followWorkspace() {
  const auto root = editor_.session()->getWorkspaceRoot();
  if (root == root_) return;
  root_ = root;
  if (root) model_.refreshStatus(*root);
}

}  // namespace wren::app
