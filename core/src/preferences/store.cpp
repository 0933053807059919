/*
 * Loads, saves and edits the preference file. Saves and updates take the store's lock and then go
 * through write_preferences, which compares before it replaces the file.
 */
#include "preferences/store.hpp"

#include "error.hpp"
#include "file_io.hpp"
#include "path_util.hpp"

namespace wren::preferences {

UserPreferences load_preferences(const std::string& path) {
  try {
    auto text = file_io::read_file_if_exists(path);
    if (!text || !path_util::is_valid_utf8(*text)) return UserPreferences{};
    return preferences_from_json(*text);
  } catch (const WrenError&) {
    return UserPreferences{};
  }
}

void write_preferences(const std::string& path, const UserPreferences& prefs) {
  std::string form = preferences_to_json(prefs);
  try {
    // A missing file gives an empty optional, which equals no text, so the file is then written.
    if (file_io::read_file_if_exists(path) == form) return;
  } catch (const WrenError&) {
    // An unreadable file is simply replaced.
  }
  file_io::write_atomic(path, form);
}

void save_preferences(PreferencesStore& store, const UserPreferences& prefs) {
  auto hold = store.update_lock.lock();
  write_preferences(store.path, prefs);
}

void update_preferences(PreferencesStore& store,
                        const std::function<void(UserPreferences&)>& change) {
  // Held from load to write, so two updates cannot overwrite each other's setting. change runs
  // under the lock and must not save to the same store; if it throws, nothing is written.
  auto hold = store.update_lock.lock();
  UserPreferences prefs = load_preferences(store.path);
  change(prefs);
  write_preferences(store.path, prefs);
}

void clear_default_publishing_profile(PreferencesStore& store, const std::string& deleted_id) {
  update_preferences(store, [&](UserPreferences& prefs) {
    if (prefs.default_publishing_profile_id == deleted_id) {
      prefs.default_publishing_profile_id.reset();
    }
  });
}

}  // namespace wren::preferences
