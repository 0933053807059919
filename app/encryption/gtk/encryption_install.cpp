/*
 * Ties one encryption model and its code sheet to a window. Editor changes lead to a status
 * refresh when the workspace differs, while incoming history refreshes directly, since its
 * workspace is usually the one already open. The window's parts own the install; the settings
 * factory only observes it.
 */
#include "encryption/gtk/encryption_install.hpp"

#include "history/version_history_model.hpp"
#include "history/workspace_history_model.hpp"
#include "encryption/gtk/encryption_section.hpp"

namespace wren::app {

EncryptionInstall::EncryptionInstall(WindowContext& window, EditorViewModel& editor, AppModel& app)
    : editor_(editor),
      model_(EncryptionServices{app.core(), *app.keychain(), app.userDefaults(), app.encryptionKeysForgotten,
                                window.workers, window.main, window.scheduler}),
      sheet_(window.window, model_) {
  changed_ = editor.changed.connect([this] { followWorkspace(); });
  // The signal reports later changes only; a workspace already open is read here.
  followWorkspace();
}

void installEncryption(WindowContext& window) {
  auto installed = std::make_shared<EncryptionInstall>(window, *window.document, window.app);
  // The histories are looked for when the section is built: their install may come later.
  window.settings.addGeneralSection([weak = std::weak_ptr<EncryptionInstall>(installed),
                                     &parts = window.parts](const SettingsHost& host) -> std::unique_ptr<SettingsSection> {
    auto install = weak.lock();
    if (!install) return nullptr;
    return makeEncryptionSection(host, {install->model(), &install->recoveryCodeSheet(),
                                        parts.share<VersionHistoryModel>(), parts.share<WorkspaceHistoryModel>()});
  });
  // Shares ownership of the whole install while pointing at its model, so the model can be found
  // by type. Must precede the move below, which empties `installed`.
  window.parts.add(std::shared_ptr<EncryptionModel>(installed, &installed->model()));
  window.parts.add(std::move(installed));
}

void followIncomingHistory(Parts& parts, const std::optional<std::string>& workspaceRoot) {
  if (auto* encryption = parts.find<EncryptionModel>(); encryption && workspaceRoot) {
    encryption->refreshStatus(*workspaceRoot);
  }
}

EncryptionInstall::~EncryptionInstall() { changed_.disconnect(); }

void EncryptionInstall::followWorkspace() {
  const auto root = editor_.session()->getWorkspaceRoot();
  // Without this check, each editor signal would reread the state. A closed workspace is
  // remembered as none, so reopening it refreshes again.
  if (root == root_) return;
  root_ = root;
  if (root) model_.refreshStatus(*root);
}

}  // namespace wren::app
