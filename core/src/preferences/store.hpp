// The preference file's store: plain reads that never fail, whole saves, and one-setting updates
// under the update lock. Writes replace the file atomically, so a reader sees the old settings or
// the new ones and never a partly written file.
#pragma once

#include <functional>
#include <string>

#include "locks.hpp"
#include "preferences.hpp"

namespace wren::preferences {

struct PreferencesStore {
  explicit PreferencesStore(std::string file) : path(std::move(file)) {}

  std::string path;
  // Serialises saves and updates; guards no data and carries on after a failure while held.
  RecoveringLock<Unit> update_lock;
};

// The record in the file, or the full defaults when the file is missing, unreadable, not UTF-8
// or fails any reading rule. Takes no lock.
UserPreferences load_preferences(const std::string& path);

// Writes the record's file form unless the file already holds exactly those bytes (its
// modification time then stays). The caller holds the update lock. Throws WrenError: IoError when
// the write fails, JsonError when the record has no file form (a non-finite font size).
void write_preferences(const std::string& path, const UserPreferences& prefs);

void save_preferences(PreferencesStore& store, const UserPreferences& prefs);

// Loads (defaults when unreadable), applies `change`, writes; all under the update lock.
void update_preferences(PreferencesStore& store,
                        const std::function<void(UserPreferences&)>& change);

// Drops the default publishing profile when it names the deleted profile.
void clear_default_publishing_profile(PreferencesStore& store, const std::string& deleted_id);

}  // namespace wren::preferences
