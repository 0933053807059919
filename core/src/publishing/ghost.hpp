// Ghost's Admin API: the short-lived admin token, the addresses, and the bodies of an image
// upload and of a post.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "json/value.hpp"
#include "publishing/profiles.hpp"
#include "wall_clock.hpp"

namespace wren::publishing::ghost {

inline constexpr std::string_view posts_path = "/ghost/api/admin/posts/?source=html";
inline constexpr std::string_view images_path = "/ghost/api/admin/images/upload/";

// Either the token or the reason there is none.
struct AdminToken {
  std::optional<std::string> token;
  std::string error;
};

// The key's secret as bytes, or the reason it does not decode.
struct DecodedSecret {
  std::optional<std::string> bytes;
  std::string error;
};
DecodedSecret decode_hex_secret(std::string_view hex);

// An HS256 JSON Web Token for the key "id:secret", valid for 300 seconds from the clock's now.
AdminToken generate_ghost_jwt(std::string_view api_key, const WallClock& clock = system_now);

// The site address with "https://" in front unless it names http or https, without trailing "/".
std::string admin_base_url(const PublishingProfile& profile);

// {"posts":[{"html":…,"status":"draft"|"published","title":…}]}; send it with sorted keys.
json::Value build_post_body(const PublishingProfile& profile, std::string_view title, std::string_view html);

// One SVG picture as a multipart form with the fields "file" and "purpose".
std::string upload_body(std::string_view boundary, std::string_view file_name, std::string_view svg);

// The element that takes an uploaded picture's place in the post.
std::string picture_element(std::string_view address, std::string_view alt);

}  // namespace wren::publishing::ghost
