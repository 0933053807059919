#include "publishing/mod.hpp"

#include "json/record.hpp"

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

}  // namespace wren::publishing
