// The app's preferences, one for the process: the stored ones applied once, when the first window
// loads its state; saves written now or 0.5 s after the last of several requests; and the AI key
// that an older version left in the file moved into the keyring. A save writes the appearance,
// what the app's models put in (`saving`) and the part of the window it was asked for, if any;
// without a window the window's settings keep their stored values, so Settings saves with no
// document window open.
#pragma once

#include <sigc++/sigc++.h>

#include <functional>
#include <optional>
#include <string>

#include "shell/app_model.hpp"
#include "support/scheduler.hpp"
#include "wrenfold_core/wrenfold_core.hpp"

namespace wren::app {

class PreferencesModel {
 public:
  // A window's own values in a save (its assistant's provider, its merge choice, its daily notes).
  using WindowPart = std::function<void(wrenfold_core::UserPreferences&)>;

  PreferencesModel(AppModel& app, Scheduler& scheduler);
  ~PreferencesModel();
  PreferencesModel(const PreferencesModel&) = delete;
  PreferencesModel& operator=(const PreferencesModel&) = delete;

  // The one the settings' app-level install left on the app.
  static PreferencesModel& of(AppModel& app);

  // The stored preferences applied, the first time only (as the first window loads its state).
  void loadOnce();
  void save(const WindowPart& window = {});
  void scheduleSave(WindowPart window = {});
  bool loaded() const { return loaded_; }

  // The stored preferences were applied: the app's models take their part.
  sigc::signal<void(const wrenfold_core::UserPreferences&)> applied;
  // A save is building its record: the app's models put their part in.
  sigc::signal<void(wrenfold_core::UserPreferences&)> saving;
  // The preferences as written: every window takes what it shows of them.
  sigc::signal<void(const wrenfold_core::UserPreferences&)> saved;

 private:
  void windowLoading(const AppModel::WindowAlert& alert);
  void moveAiKey(const wrenfold_core::AiConfig& config, const AppModel::WindowAlert& alert);

  AppModel& app_;
  Scheduler& scheduler_;
  TimerHandle pendingSave_;
  WindowPart pendingWindow_;
  bool loaded_ = false;
  sigc::connection windowLoading_;
};

}  // namespace wren::app
