// The one model of the process: the core, the app-wide appearance and the window registry, the
// once-per-process application of the stored preferences, the resolved theme, and the two
// announcements that every window listens to.
#pragma once

#include <sigc++/sigc++.h>

#include <memory>
#include <optional>
#include <string>

#include "citations/citations_model.hpp"
#include "document/ai_key.hpp"
#include "reports/feedback_model.hpp"
#include "reports/telemetry_model.hpp"
#include "shell/appearance_model.hpp"
#include "shell/bookmark_store.hpp"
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
  ~AppModel();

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
  // The files and folders the user picked ($WREN_BOOKMARK_DIR, else the data folder).
  BookmarkStore& bookmarks() { return bookmarks_; }
  // The bibliography and citation style every window renders with.
  CitationsModel& citations() { return citations_; }
  // Creates the app-wide error-report and feedback models over the process's queues, and routes
  // their sheets to the one window that hosts app-wide sheets. Until then both are null.
  void startReports(MainQueue& main, WorkerQueue& userInitiated, WorkerQueue& utility, const std::string& appVersion);
  const std::shared_ptr<TelemetryModel>& telemetry() const { return telemetry_; }
  const std::shared_ptr<FeedbackModel>& feedback() const { return feedback_; }
  // The process's one list of histories whose folder has gone (none until the app sets it up).
  const std::shared_ptr<OrphanedHistoryModel>& orphanedHistory() const { return orphanedHistory_; }
  void setOrphanedHistory(std::shared_ptr<OrphanedHistoryModel> model) { orphanedHistory_ = std::move(model); }

  // Applies the stored font size, themes, syntax theme and citations; the first window that
  // loads its state calls it once (see `preferencesLoaded`).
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
  // A window wrote the preferences (as written): the other windows take what they show of them.
  sigc::signal<void(const wrenfold_core::UserPreferences&)> preferencesSaved;

 private:
  AppearanceModel appearance_;
  std::shared_ptr<WindowRegistry> windows_;
  std::string appDataDir_;
  std::shared_ptr<wrenfold_core::WrenCore> core_;
  std::unique_ptr<UserDefaults> userDefaults_;
  std::shared_ptr<Keychain> keychain_ = std::make_shared<NoKeyring>();
  AiKey aiKey_{keychain_};
  BookmarkStore bookmarks_;
  CitationsModel citations_;
  std::shared_ptr<TelemetryModel> telemetry_;
  std::shared_ptr<FeedbackModel> feedback_;
  sigc::connection telemetryChanged_, feedbackChanged_;
  std::shared_ptr<OrphanedHistoryModel> orphanedHistory_;
  bool systemIsDark_ = false;
  bool preferencesLoaded_ = false;
};

}  // namespace wren::app
