#include "publishing/ghost.hpp"

#include <chrono>
#include <vector>

#include "base64.hpp"
#include "crypto/key.hpp"
#include "svg_block.hpp"

namespace wren::publishing::ghost {
namespace {

constexpr uint64_t token_lifetime_seconds = 300;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_ascii(char c) { return static_cast<unsigned char>(c) < 0x80; }

// Two bytes are text of their own when both are ASCII or they form one two-byte character.
bool pair_is_text(char first, char second) {
  if (is_ascii(first)) return is_ascii(second);
  const auto lead = static_cast<unsigned char>(first);
  const auto trail = static_cast<unsigned char>(second);
  return lead >= 0xC2 && lead <= 0xDF && (trail & 0xC0) == 0x80;
}

std::vector<std::string_view> split_at_colons(std::string_view key) {
  std::vector<std::string_view> pieces;
  for (size_t from = 0;;) {
    size_t colon = key.find(':', from);
    pieces.push_back(key.substr(from, colon == std::string_view::npos ? colon : colon - from));
    if (colon == std::string_view::npos) return pieces;
    from = colon + 1;
  }
}

std::string segment(const json::Value& object) {
  return base64::encode_url_unpadded(object.dump(json::Style::Compact, true));
}

}  // namespace

DecodedSecret decode_hex_secret(std::string_view hex) {
  if (hex.size() % 2 != 0) return {std::nullopt, "Odd length hex string"};
  std::string bytes;
  bytes.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    if (!pair_is_text(hex[i], hex[i + 1])) return {std::nullopt, "Invalid digit found in string"};
    int high = hex_value(hex[i]);
    int low = hex_value(hex[i + 1]);
    if (high < 0 || low < 0) return {std::nullopt, "invalid digit found in string"};
    bytes += static_cast<char>(high << 4 | low);
  }
  return {std::move(bytes), {}};
}

AdminToken generate_ghost_jwt(std::string_view api_key, const WallClock& clock) {
  const auto pieces = split_at_colons(api_key);
  if (pieces.size() != 2) return {std::nullopt, "Invalid Ghost API key format. Expected 'id:secret'."};
  DecodedSecret secret = decode_hex_secret(pieces[1]);
  if (!secret.bytes) return {std::nullopt, "Failed to decode Ghost secret from hex: " + secret.error};

  const auto since_epoch = clock().time_since_epoch();
  if (since_epoch.count() < 0) return {std::nullopt, "the system clock is set before 1970"};
  const auto issued = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count());

  json::Value header = json::Value::Object{{"alg", "HS256"}, {"kid", std::string(pieces[0])}, {"typ", "JWT"}};
  json::Value payload = json::Value::Object{
      {"aud", "/admin/"}, {"exp", issued + token_lifetime_seconds}, {"iat", issued}};
  const std::string signing_input = segment(header) + "." + segment(payload);
  const auto tag = crypto::key::hmac_sha256(*secret.bytes, signing_input);
  std::string signature = base64::encode_url_unpadded(
      std::string_view(reinterpret_cast<const char*>(tag.data()), tag.size()));
  return {signing_input + "." + signature, {}};
}

std::string admin_base_url(const PublishingProfile& profile) {
  std::string_view site = profile.site_url;
  while (site.ends_with('/')) site.remove_suffix(1);
  const bool has_scheme = profile.site_url.starts_with("http://") || profile.site_url.starts_with("https://");
  return has_scheme ? std::string(site) : "https://" + std::string(site);
}

json::Value build_post_body(const PublishingProfile& profile, std::string_view title, std::string_view html) {
  json::Value post = json::Value::Object{
      {"html", html}, {"status", profile.publish_as_draft ? "draft" : "published"}, {"title", title}};
  return json::Value::Object{{"posts", json::Value::Array{std::move(post)}}};
}

std::string upload_body(std::string_view boundary, std::string_view file_name, std::string_view svg) {
  std::string body;
  body.reserve(svg.size() + 256);
  const auto run = [&body](std::initializer_list<std::string_view> pieces) {
    for (std::string_view piece : pieces) body.append(piece);
  };
  run({"--", boundary, "\r\n"});
  run({"Content-Disposition: form-data; name=\"file\"; filename=\"", file_name, "\"\r\n"});
  run({"Content-Type: image/svg+xml\r\n\r\n"});
  run({svg});
  run({"\r\n--", boundary, "\r\n"});
  run({"Content-Disposition: form-data; name=\"purpose\"\r\n\r\n"});
  run({"image\r\n"});
  run({"--", boundary, "--\r\n"});
  return body;
}

std::string picture_element(std::string_view address, std::string_view alt) {
  std::string escaped;
  for (char c : address) {
    if (c == '&') escaped += "&amp;";
    else if (c == '"') escaped += "&quot;";
    else escaped += c;
  }
  return "<img src=\"" + escaped + "\" alt=\"" + svg_block::html_escape(alt) + "\">";
}

}  // namespace wren::publishing::ghost
