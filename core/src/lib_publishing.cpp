// The facade's publishing profiles: the stored list and the default profile preference.
#include <algorithm>

#include <fmt/format.h>

#include "lib.hpp"

namespace wren {
namespace {

std::optional<publishing::PublishingProfile> stored_profile(AppState& app, const std::string& id) {
  auto profiles = publishing::profiles::load_profiles(app.publishing_profiles.path);
  auto found = std::find_if(profiles.begin(), profiles.end(), [&](const auto& p) { return p.id == id; });
  if (found == profiles.end()) return std::nullopt;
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
  // Only once the list no longer holds the profile, so a failed delete keeps its default.
  preferences::clear_default_publishing_profile(app_->preferences, id);
}

std::optional<publishing::PublishingProfile> WrenCore::default_publishing_profile() const {
  auto id = get_preferences().default_publishing_profile_id;
  if (!id) return std::nullopt;
  return stored_profile(*app_, *id);
}

void WrenCore::set_default_publishing_profile(const std::optional<std::string>& id) const {
  if (id && !stored_profile(*app_, *id)) {
    throw WrenError::generic(fmt::format("Publishing profile '{}' not found", *id));
  }
  preferences::update_preferences(app_->preferences,
                                  [&](preferences::UserPreferences& prefs) { prefs.default_publishing_profile_id = id; });
}

}  // namespace wren
