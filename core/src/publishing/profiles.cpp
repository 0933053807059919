/*
 * Turns the profile list into JSON and back, and applies changes to the file that holds it. Every
 * change goes through one function that takes the store's lock, reads the list, lets a callback
 * edit it in memory and writes the whole list back. A failure before the write therefore leaves
 * the file as it was. Plain loading shares the reading step but takes no lock and turns a failure
 * into an empty list.
 */
#include "publishing/profiles.hpp"

#include <algorithm>
#include <filesystem>
#include <functional>

#include <fmt/format.h>

#include "error.hpp"
#include "file_io.hpp"
#include "json/record.hpp"
#include "path_util.hpp"

WREN_JSON_ENUM(wren::publishing::PublishingPlatform, "PublishingPlatform", "Ghost");
WREN_JSON_RECORD(wren::publishing::PublishingProfile, "PublishingProfile", field("id", &T::id),
                 field("name", &T::name), field("platform", &T::platform),
                 field("site_url", &T::site_url),
                 field("api_key", &T::api_key,
                       flag::defaulted | flag::write_blank | flag::ignore_value),
                 field("publish_as_draft", &T::publish_as_draft));

namespace wren::publishing {

std::string write_publishing_profiles_json(const std::vector<PublishingProfile>& profiles) {
  return json::encode(profiles, json::Style::Pretty);
}

std::vector<PublishingProfile> read_publishing_profiles_json(std::string_view text) {
  return json::decode<std::vector<PublishingProfile>>(text);
}

namespace profiles {
namespace {

// The list a change starts from: empty for a missing file, else the file's, else the reason.
std::vector<PublishingProfile> read_for_change(const std::string& path) {
  std::optional<std::string> text;
  try {
    text = file_io::read_file_if_exists(path);
  } catch (const WrenError& e) {
    throw WrenError::io("read publishing profiles: " + e.as<IoError>().message);
  }
  // Lets the first add_profile start from nothing and create the file.
  if (!text) return {};
  try {
    return read_publishing_profiles_json(*text);
  } catch (const WrenError& e) {
    throw WrenError::json("read publishing profiles: " + e.as<JsonError>().message);
  }
}

void write_list(const std::string& path, const std::vector<PublishingProfile>& list) {
  // The writer leaves every key out of the file.
  file_io::write_atomic(path, write_publishing_profiles_json(list));
}

void change(ProfilesStore& store,
            const std::function<void(std::vector<PublishingProfile>&)>& apply) {
  // Held until the function returns. Without it two adds could read the same list, and the later
  // write would drop the earlier one's entry.
  auto hold = store.update_lock.lock();
  std::vector<PublishingProfile> list = read_for_change(store.path);
  // A callback that throws, as update_profile's does for an unknown id, skips the write.
  apply(list);
  write_list(store.path, list);
}

}  // namespace

std::string profiles_path(const std::string& app_data_dir) {
  return path_util::lossy_utf8((std::filesystem::path(app_data_dir) / profiles_file_name).native());
}

std::vector<PublishingProfile> load_profiles(const std::string& path) {
  try {
    return read_for_change(path);
  } catch (const WrenError&) {
    return {};
  }
}

void save_profiles(ProfilesStore& store, const std::vector<PublishingProfile>& list) {
  // The list just read is discarded, but reading it first makes a save over a malformed file fail
  // instead of replacing it.
  change(store, [&](std::vector<PublishingProfile>& current) { current = list; });
}

void add_profile(ProfilesStore& store, const PublishingProfile& profile) {
  change(store, [&](std::vector<PublishingProfile>& list) { list.push_back(profile); });
}

void update_profile(ProfilesStore& store, const PublishingProfile& profile) {
  change(store, [&](std::vector<PublishingProfile>& list) {
    // With a duplicated id only the first entry is replaced; the later ones keep their old
    // contents.
    auto found = std::find_if(list.begin(), list.end(),
                              [&](const PublishingProfile& p) { return p.id == profile.id; });
    if (found == list.end()) {
      throw WrenError::generic(fmt::format("Publishing profile '{}' not found", profile.id));
    }
    *found = profile;
  });
}

void delete_profile(ProfilesStore& store, const std::string& id) {
  change(store, [&](std::vector<PublishingProfile>& list) {
    std::erase_if(list, [&](const PublishingProfile& p) { return p.id == id; });
  });
}

}  // namespace profiles
}  // namespace wren::publishing
