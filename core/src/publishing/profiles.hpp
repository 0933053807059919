// Publishing profiles: where and how a note is published, the file "publishing_profiles.json"
// that lists them, and the store that reads and changes that file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "locks.hpp"

namespace wren::publishing {

enum class PublishingPlatform { Ghost };

struct PublishingProfile {
  std::string id;
  std::string name;
  PublishingPlatform platform = PublishingPlatform::Ghost;
  std::string site_url;
  // Carried across the interface only; the key lives in the keychain under "publishing-" + id.
  std::string api_key;
  bool publish_as_draft = false;

  friend bool operator==(const PublishingProfile&, const PublishingProfile&) = default;
};

// The whole file, pretty-printed; every profile's key is written as "" whatever it holds.
std::string write_publishing_profiles_json(const std::vector<PublishingProfile>& profiles);
// All profiles or none: throws WrenError (JsonError). Keys found in the file are dropped.
std::vector<PublishingProfile> read_publishing_profiles_json(std::string_view text);

namespace profiles {

inline constexpr std::string_view profiles_file_name = "publishing_profiles.json";

// The file with the lock that serialises its changes, so two changes at once both land.
struct ProfilesStore {
  explicit ProfilesStore(std::string file) : path(std::move(file)) {}

  std::string path;
  // Guards no data and carries on after a failure while held.
  RecoveringLock<Unit> update_lock;
};

std::string profiles_path(const std::string& app_data_dir);

// The profiles in file order; none when the file is missing, unreadable or malformed. Takes no
// lock: the file is replaced whole, so a reader sees the old list or the new one.
std::vector<PublishingProfile> load_profiles(const std::string& path);

// Each change reads the file, changes the list and replaces the file atomically, all under the
// update lock; no key is ever written. A file that exists but does not read is kept as it is and
// the change is refused with the reason (WrenError: IoError or JsonError); a failed write is
// IoError.
void save_profiles(ProfilesStore& store, const std::vector<PublishingProfile>& list);
// Appends, even when a profile with that id exists already.
void add_profile(ProfilesStore& store, const PublishingProfile& profile);
// Replaces the first profile with that id; Generic "Publishing profile '{id}' not found" when
// none has it, the file untouched.
void update_profile(ProfilesStore& store, const PublishingProfile& profile);
// Removes every profile with that id; an unknown id rewrites the list unchanged.
void delete_profile(ProfilesStore& store, const std::string& id);

}  // namespace profiles
}  // namespace wren::publishing
