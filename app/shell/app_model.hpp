// The one model of the process: the core, the app-wide appearance and the window registry, the
// user's small settings and the keychain, the resolved theme, the announcements that every window
// listens to, and the parts the app-level installs leave (the preferences model among them).
#pragma once

#include <sigc++/sigc++.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/appearance_model.hpp"
#include "shell/bookmark_store.hpp"
#include "shell/window_registry.hpp"
#include "support/keychain.hpp"
#include "support/parts.hpp"
#include "support/user_defaults.hpp"
#include "wrenfold_core/wrenfold_core.hpp"

namespace wren::app {

class AppModel {
 public:
  // Without a folder the model uses (and creates) $XDG_DATA_HOME/wrenfold.
  explicit AppModel(std::optional<std::string> appDataDir = std::nullopt);
  ~AppModel();

  const std::string& appDataDir() const { return appDataDir_; }
  const std::shared_ptr<wrenfold_core::WrenCore>& core() const { return core_; }
  AppearanceModel& appearance() { return appearance_; }
  const std::shared_ptr<WindowRegistry>& windows() const { return windows_; }
  // The user's small settings, shared by every window (read on first use).
  UserDefaults& userDefaults();
  // The process's secrets. Until a keyring is connected every keychain call fails.
  const std::shared_ptr<Keychain>& keychain() const { return keychain_; }
  // Set once at start, before the parts that use the keychain are made.
  void connectKeychain(std::shared_ptr<Keychain> keychain);
  // The files and folders the user picked ($WREN_BOOKMARK_DIR, else the data folder).
  BookmarkStore& bookmarks() { return bookmarks_; }
  // What the app-level installs made, found by type (parts().find<PreferencesModel>()).
  Parts& parts() { return parts_; }

  void refreshResolvedTheme();
  // A window saw the system's light or dark appearance; the theme "System" follows it.
  void systemAppearanceChanged(bool isDark);

  bool systemIsDark() const { return systemIsDark_; }

  // The name the core resolves a theme by: "System", "Light", "Dark" or the theme's own name.
  static std::string themeName(const wrenfold_core::AppTheme& theme);

  sigc::signal<void()> recentsChanged;
  // A window restored a workspace to a version (its root, the window's model): the others reload.
  sigc::signal<void(const std::string& root, const void* window)> workspaceRestored;
  sigc::signal<void()> publishingProfilesChanged;
  // The core forgot every unlocked encryption key; each window unlocks its workspace again.
  sigc::signal<void()> encryptionKeysForgotten;
  // A window loads its state from the stored preferences: whoever keeps them writes a save still
  // pending first and applies the stored ones once. `alert` tells that window (later, posted).
  using WindowAlert = std::function<void(const std::string& title, const std::string& message)>;
  sigc::signal<void(const WindowAlert& alert)> windowLoadingPreferences;

 private:
  AppearanceModel appearance_;
  std::shared_ptr<WindowRegistry> windows_;
  std::string appDataDir_;
  std::shared_ptr<wrenfold_core::WrenCore> core_;
  std::unique_ptr<UserDefaults> userDefaults_;
  std::shared_ptr<Keychain> keychain_ = std::make_shared<NoKeyring>();
  BookmarkStore bookmarks_;
  bool systemIsDark_ = false;
  // Last: the parts go first, as they were built on the rest.
  Parts parts_;
};

}  // namespace wren::app
