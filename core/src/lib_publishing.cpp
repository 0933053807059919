// The facade's publishing profiles and the default profile the publish sheet starts from.
#include <algorithm>

#include "lib.hpp"
#include "preferences/store.hpp"

namespace wren {
namespace {

// Loads the whole profile list at each call and returns the first profile whose id matches, or
// nullopt. Both the getter and the setter of the default go through it, so they agree on which ids
// exist.
std::optional<publishing::PublishingProfile> find_profile(AppState& app, const std::string& id) {
  auto profiles = publishing::profiles::load_profiles(app.publishing_profiles.path);
  auto found = std::find_if(profiles.begin(), profiles.end(),
                            [&](const publishing::PublishingProfile& p) { return p.id == id; });
  if (found == profiles.end()) return std::nullopt;
  // The list is local and about to be destroyed, so the match is moved out rather than copied.
  return std::move(*found);
}

}  // namespace

std::vector<publishing::PublishingProfile> WrenCore::get_publishing_profiles() const {
  return publishing::profiles::load_profiles(app_->publishing_profiles.path);
}

void WrenCore::add_publishing_profile(const publishing::PublishingProfile& profile) const {
  publishing::profiles::add_profile(app_->publishing_profiles, profile);
}

void WrenCore::update_publishing_profile(const publishing::PublishingProfile& profile) const {
  publishing::profiles::update_profile(app_->publishing_profiles, profile);
}

void WrenCore::delete_publishing_profile(const std::string& id) const {
  publishing::profiles::delete_profile(app_->publishing_profiles, id);
  // Only once the profile is gone, so a failed delete keeps its default.
  preferences::clear_default_publishing_profile(app_->preferences, id);
}

// An id that no longer matches a profile gives nullopt, just like having no default; the stored id
// is left as it is.
std::optional<publishing::PublishingProfile> WrenCore::default_publishing_profile() const {
  auto id = preferences::load_preferences(app_->preferences.path).default_publishing_profile_id;
  if (!id) return std::nullopt;
  return find_profile(*app_, *id);
}

// A nullopt id skips the lookup and clears the default. Any other id must exist first: with
// profiles "a" and "b", passing "c" throws before the preferences are touched, so the earlier
// default stays.
void WrenCore::set_default_publishing_profile(const std::optional<std::string>& id) const {
  if (id && !find_profile(*app_, *id)) throw WrenError::generic("Publishing profile '" + *id + "' not found");
  preferences::update_preferences(app_->preferences, [&](preferences::UserPreferences& prefs) {
    prefs.default_publishing_profile_id = id;
  });
}

}  // namespace wren
