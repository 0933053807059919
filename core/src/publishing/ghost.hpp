// Ghost's Admin API: the short-lived admin token, the addresses, the bodies of an image upload
// and of a post, and the publish that uploads a note's pictures and then creates its post.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "http_client/request.hpp"
#include "json/value.hpp"
#include "publishing/mod.hpp"
#include "publishing/profiles.hpp"
#include "wall_clock.hpp"

namespace wren {
struct CitationContext;
}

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

// "Ghost API error (413 Payload Too Large): " and at most the first 300 bytes of the body,
// cut on a character boundary.
std::string api_error_message(int status, std::string_view body);

// The requests of a publish, headers in the order they are sent.
http_client::Request upload_request(std::string_view base, std::string_view authorization,
                                    std::string_view boundary, std::string body);
http_client::Request post_request(std::string_view base, std::string_view authorization, std::string body);

struct PublishOptions {
  WallClock clock = system_now;
  // A site that stops answering ends the publish instead of holding the caller for ever.
  std::chrono::milliseconds connect_timeout = std::chrono::seconds(30);
  std::chrono::seconds stall_timeout = std::chrono::seconds(60);
  // The whole publish, every upload and the post, ends by then; a site that answers a byte now
  // and then would pass the stall limit for ever.
  std::chrono::milliseconds total_timeout = std::chrono::minutes(5);
};

// Renders the note, uploads each distinct picture once, in document order, then creates the
// post; every failure is in the result. Requests go out one after another on the shared runtime.
PublishResult publish(const PublishingProfile& profile, const std::string& title, const std::string& markdown,
                      const std::string& api_key, const CitationContext& citations,
                      const PublishOptions& options = {});

}  // namespace wren::publishing::ghost
