// The one model of the process: the core, the app-wide appearance and the window registry, the
// once-per-process application of the stored preferences, the resolved theme, and the two
// announcements that every window listens to.
#pragma once

#include <sigc++/sigc++.h>

#include <memory>
#include <optional>
#include <string>

#include "document/ai_key.hpp"
#include "shell/appearance_model.hpp"
#include "shell/window_registry.hpp"
#include "support/keychain.hpp"
#include "support/user_defaults.hpp"
#include "wrenfold_core/wrenfold_core.hpp"

namespace wren::app {

class OrphanedHistoryModel;

class AppModel {
 public:
  // Without a folder the model uses (and creates) $XDG_DATA_HOME/wrenfold.
  explicit AppModel(std::optional<std::string> appDataDir = std::nullopt);

  const std::string& appDataDir() const { return appDataDir_; }
  const std::shared_ptr<wrenfold_core::WrenCore>& core() const { return core_; }
  AppearanceModel& appearance() { return appearance_; }
  const std::shared_ptr<WindowRegistry>& windows() const { return windows_; }
  // The user's small settings, shared by every window (read on first use).
  UserDefaults& userDefaults();
  // The process's secrets. Until a keyring is connected every keychain call fails.
  const std::shared_ptr<Keychain>& keychain() const { return keychain_; }
  void connectKeychain(std::shared_ptr<Keychain> keychain);
  AiKey& aiKey() { return aiKey_; }
  // The process's one list of histories whose folder has gone (none until the app sets it up).
  const std::shared_ptr<OrphanedHistoryModel>& orphanedHistory() const { return orphanedHistory_; }
  void setOrphanedHistory(std::shared_ptr<OrphanedHistoryModel> model) { orphanedHistory_ = std::move(model); }

  // Applies the stored font size, themes and syntax theme; the first window that loads its
  // state calls it once (see `preferencesLoaded`).
  void loadPreferences();
  void refreshResolvedTheme();
  // A window saw the system's light or dark appearance; the theme "System" follows it.
  void systemAppearanceChanged(bool isDark);

  bool systemIsDark() const { return systemIsDark_; }
  bool preferencesLoaded() const { return preferencesLoaded_; }
  void setPreferencesLoaded() { preferencesLoaded_ = true; }

  // The name the core resolves a theme by: "System", "Light", "Dark" or the theme's own name.
  static std::string themeName(const wrenfold_core::AppTheme& theme);

  sigc::signal<void()> recentsChanged;
  // A window restored a workspace to a version (its root, the window's model): the others reload.
  sigc::signal<void(const std::string& root, const void* window)> workspaceRestored;
  sigc::signal<void()> publishingProfilesChanged;
  // The core forgot every unlocked encryption key; each window unlocks its workspace again.
  sigc::signal<void()> encryptionKeysForgotten;
  // After the stored preferences were applied: the app-wide models of telemetry, feedback and
  // citations take their part here.
  sigc::signal<void(const wrenfold_core::UserPreferences&)> preferencesApplied;

 private:
  AppearanceModel appearance_;
  std::shared_ptr<WindowRegistry> windows_;
  std::string appDataDir_;
  std::shared_ptr<wrenfold_core::WrenCore> core_;
  std::unique_ptr<UserDefaults> userDefaults_;
  std::shared_ptr<Keychain> keychain_ = std::make_shared<NoKeyring>();
  AiKey aiKey_{keychain_};
  std::shared_ptr<OrphanedHistoryModel> orphanedHistory_;
  bool systemIsDark_ = false;
  bool preferencesLoaded_ = false;
};

}  // namespace wren::app
