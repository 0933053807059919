/*
 * Plays the Ghost admin API for publishing tests. Each request first passes the token check, which
 * recomputes the signature with the known secret, and is then routed by its exact target to the
 * upload or the post answer; anything else is a 404. The answers are read from the object's fields
 * at request time, so a test can change them between requests.
 */
#include "ghost_site.hpp"

#include <openssl/hmac.h>

#include <thread>

#include "base64.hpp"
#include "json/value.hpp"

namespace wren::testing {

const std::string ghost_secret_hex = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
const std::string ghost_api_key = "key-7:" + ghost_secret_hex;

namespace {

// Collects six bits per character and emits a byte once eight are there. "Zm8" brings 18 bits: two
// bytes, "fo", and two spare bits that are dropped, so no padding is needed.
std::string base64url_decode(std::string_view text) {
  static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (char c : text) {
    bits = bits << 6 | static_cast<unsigned>(alphabet.find(c));
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

std::optional<int64_t> integer_member(const json::Value& object, const char* key) {
  const json::Value* member = object.find(key);
  if (!member) return std::nullopt;
  if (const int64_t* i = member->get_if<int64_t>()) return *i;
  // The parser may hold a whole number as signed or unsigned, so both are accepted.
  if (const uint64_t* u = member->get_if<uint64_t>()) return static_cast<int64_t>(*u);
  return std::nullopt;
}

}  // namespace

bool ghost_token_is_valid(const std::optional<std::string>& authorization, std::optional<int64_t> issued_at) {
  if (!authorization || !authorization->starts_with("Ghost ")) return false;
  std::string token = authorization->substr(6);
  size_t last_dot = token.rfind('.');
  // Equal first and last dots mean there is just one, and a token needs header, payload and
  // signature.
  if (last_dot == std::string::npos || token.find('.') == last_dot) return false;
  std::string signing_input = token.substr(0, last_dot);
  std::string secret;
  for (size_t i = 0; i < ghost_secret_hex.size(); i += 2) {
    // The key is the 32 bytes that the hex digits spell, not the digits themselves.
    secret += static_cast<char>(std::stoi(ghost_secret_hex.substr(i, 2), nullptr, 16));
  }
  unsigned char tag[32];
  unsigned int length = 0;
  HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
       reinterpret_cast<const unsigned char*>(signing_input.data()), signing_input.size(), tag, &length);
  std::string signature = token.substr(last_dot + 1);
  // A 32-byte tag is 256 bits, which takes 43 characters of six bits without padding.
  if (signature.size() != 43 ||
      signature != base64::encode_url_unpadded(std::string_view(reinterpret_cast<char*>(tag), length))) {
    return false;
  }
  auto header = json::Value::parse(base64url_decode(token.substr(0, token.find('.'))));
  auto payload = json::Value::parse(base64url_decode(signing_input.substr(signing_input.find('.') + 1)));
  // Comparing the whole written header also refuses additional members.
  if (header.dump() != R"({"alg":"HS256","kid":"key-7","typ":"JWT"})") return false;
  auto iat = integer_member(payload, "iat");
  auto exp = integer_member(payload, "exp");
  const json::Value* aud = payload.find("aud");
  // The lifetime must be exact: issued at 1000 means expiring at 1300. The written audience
  // includes its JSON quotes.
  if (!iat || !exp || *exp != *iat + 300 || !aud || aud->dump() != R"("/admin/")") return false;
  return !issued_at || *iat == *issued_at;
}

// The server is the last member, so the fields its handler reads are built before it and destroyed
// after it.
GhostSite::GhostSite(std::optional<int64_t> issued)
    : issued_at(issued), server([this](const RecordedRequest& request, httplib::Response& response) {
        if (!ghost_token_is_valid(request.header("Authorization"), issued_at)) {
          response.status = 401;
          response.set_content(R"({"errors":[{"message":"Invalid token"}]})", "application/json");
          return;
        }
        if (request.target == "/blog/ghost/api/admin/images/upload/") {
          int n = ++uploads;
          response.status = upload_status;
          std::string body = upload_body;
          // Numbers the image so that uploads can be told apart: the first answer says "1.svg",
          // the twelfth "12.svg". A body without that name is sent unchanged.
          if (auto at = body.find("i.svg"); at != std::string::npos) body.replace(at, 1, std::to_string(n));
          response.set_content(body, "application/json");
        } else if (request.target == "/blog/ghost/api/admin/posts/?source=html") {
          std::this_thread::sleep_for(post_delay);
          // The limit lets a test that never clears the hold end anyway.
          const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
          while (hold_posts && std::chrono::steady_clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
          // Read after the wait, so a test may still choose the answer while the post is held.
          response.status = post_status;
          response.set_content(post_body, "application/json");
        } else {
          response.status = 404;
        }
      }) {}

publishing::PublishingProfile GhostSite::profile(bool draft) const {
  return {"p", "Blog", publishing::PublishingPlatform::Ghost, server.url("/blog/"), "", draft};
}

}  // namespace wren::testing
