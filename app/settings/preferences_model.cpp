/*
 * Moves preferences between the record the core stores and the live models. When a window
 * announces that it is loading, a waiting save is written, the stored values are applied if they
 * have not been yet, and the AI key is then settled with the keyring. A save starts from the
 * core's current record, lays the appearance, the window's part and the `saving` listeners' values
 * over it in that order, and writes it without the key.
 */
#include "settings/preferences_model.hpp"

#include <stdexcept>

#include "assistant/ai_key.hpp"
#include "support/logger.hpp"

namespace wren::app {

namespace core = wrenfold_core;
using namespace std::chrono_literals;

PreferencesModel::PreferencesModel(AppModel& app, Scheduler& scheduler) : app_(app), scheduler_(scheduler) {
  windowLoading_ = app_.windowLoadingPreferences.connect([this](const AppModel::WindowAlert& alert) { windowLoading(alert); });
}

PreferencesModel::~PreferencesModel() { windowLoading_.disconnect(); }

PreferencesModel& PreferencesModel::of(AppModel& app) {
  auto* preferences = app.parts().find<PreferencesModel>();
  if (!preferences) throw std::logic_error("the app has no preferences model");
  return *preferences;
}

// A save still pending goes first: the window reads the file next, and the user's change must be in it.
void PreferencesModel::windowLoading(const AppModel::WindowAlert& alert) {
  if (pendingSave_.pending()) {
    // The timer is cancelled first so the same request is not written a second time, and the
    // exchange leaves no window part behind for a later save.
    pendingSave_.cancel();
    save(std::exchange(pendingWindow_, {}));
  }
  loadOnce();
  // Unlike `loadOnce`, this runs at every window load, so a key the keyring refused earlier is
  // offered again.
  moveAiKey(app_.core()->getPreferences().aiConfig, alert);
}

void PreferencesModel::loadOnce() {
  if (loaded_) return;
  // Set before the work, so a listener of `applied` that calls back in returns at once.
  loaded_ = true;
  const core::UserPreferences prefs = app_.core()->getPreferences();
  AppearanceModel& look = app_.appearance();
  look.setFontSize(prefs.editorFontSize);
  look.setTheme(prefs.selectedTheme);
  // Resolves the theme selected on the line above, so it has to follow `setTheme`.
  app_.refreshResolvedTheme();
  look.setAvailableThemes(app_.core()->listThemes());
  look.setSyntaxTheme(prefs.selectedSyntaxTheme);
  applied.emit(prefs);
}

void PreferencesModel::moveAiKey(const core::AiConfig& config, const AppModel::WindowAlert& alert) {
  AiKey* key = app_.parts().find<AiKey>();
  if (!key) return;
  // A key kept without its host was entered for the endpoint the preferences name.
  const std::string host = aiKeyHost(config.endpoint);
  const std::optional<std::string>& inPreferences = config.apiKey;
  if (!inPreferences || inPreferences->empty()) {
    key->loadFromKeyring(host);
    return;
  }
  switch (key->adoptFromPreferences(host, *inPreferences)) {
    // This save is what takes the key out of the file, since `save` clears it from the record.
    case AiKey::Adoption::moved: save(); return;
    case AiKey::Adoption::notStored:
      alert("AI Key Not Stored",
            "The system keyring did not take the AI key, so it stays in the preferences file for now, and settings "
            "are not saved until the key is stored or removed. Unlock or set up the keyring and open a window again "
            "to move it there.");
      return;
    case AiKey::Adoption::stillNotStored: return;
  }
}

void PreferencesModel::scheduleSave(WindowPart window) {
  pendingWindow_ = std::move(window);
  // Requests at 0 ms and 300 ms give one save at 800 ms, carrying the second request's window
  // part.
  pendingSave_ = scheduler_.schedule(500ms, [this] { save(std::exchange(pendingWindow_, {})); });
}

void PreferencesModel::save(const WindowPart& window) {
  AiKey* aiKey = app_.parts().find<AiKey>();
  if (aiKey) aiKey->storeTyped();
  // Starting from the stored record keeps the values that nothing below sets.
  core::UserPreferences prefs = app_.core()->getPreferences();
  // The preferences are written without the key: a key the file still holds is dropped only once
  // the keyring gives it back, or holds the key the user typed since.
  if (prefs.aiConfig.apiKey && !prefs.aiConfig.apiKey->empty() &&
      (!aiKey || (!aiKey->userKeyStored() &&
                  !aiKey->keyringHolds(aiKeyHost(prefs.aiConfig.endpoint), *prefs.aiConfig.apiKey)))) {
    Log::editor.error("Error saving preferences: the keyring does not hold the API key the file still holds");
    return;
  }
  const AppearanceModel& look = app_.appearance();
  prefs.selectedTheme = look.theme();
  prefs.editorFontSize = look.fontSize();
  prefs.selectedSyntaxTheme = look.syntaxTheme();
  if (window) window(prefs);
  prefs.aiConfig.apiKey.reset();
  saving.emit(prefs);
  try {
    app_.core()->savePreferences(prefs);
  } catch (const core::WrenError& error) {
    Log::editor.error(std::string("Error saving preferences: ") + error.what());
    // Leaving here keeps `saved` from announcing values that did not reach the file.
    return;
  }
  app_.refreshResolvedTheme();
  saved.emit(prefs);
}

}  // namespace wren::app
