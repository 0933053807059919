// Publishing profiles: where and how a note is published, and the file
// "publishing_profiles.json" that lists them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wren::publishing {

inline constexpr std::string_view profiles_file_name = "publishing_profiles.json";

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

}  // namespace wren::publishing
