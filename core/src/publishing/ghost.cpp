/*
 * Publishes Markdown to a Ghost site over its Admin API. publish sets one deadline, signs a
 * short-lived token from the "id:secret" key, works out the base address and stops if that address
 * may not carry credentials. It then renders the Markdown, uploads the SVG pictures, swaps their
 * addresses in for the placeholders and sends the post last, so a failed upload leaves no post
 * behind. Both kinds of request go through send, which gives each the time still left, and a
 * failed request comes back as a text in the result.
 */
#include "publishing/ghost.hpp"

#include <chrono>
#include <map>
#include <vector>

#include <fmt/format.h>

#include "base64.hpp"
#include "crypto/key.hpp"
#include "http_client/reason_phrase.hpp"
#include "http_client/shared_runtime.hpp"
#include "markdown_pipeline.hpp"
#include "path_util.hpp"
#include "services.hpp"
#include "svg_block.hpp"
#include "unicode.hpp"

namespace wren::publishing::ghost {
namespace {

constexpr uint64_t token_lifetime_seconds = 300;
// In bytes; api_error_message cuts a longer body at a character boundary at or below this.
constexpr size_t quoted_body_limit = 300;

// Gives 0 to 15, or -1 for a character that is no hex digit; 'b' gives 1 + 10 = 11.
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
  // Lead bytes 0xC0 and 0xC1 are left out because they never occur in well-formed UTF-8. The bytes
  // C3 A9 pass as one character.
  return lead >= 0xC2 && lead <= 0xDF && (trail & 0xC0) == 0x80;
}

// Gives one piece more than there are colons, empty ones included: "a:b:c" gives three and ":x"
// gives "" and "x". The pieces are views into key.
std::vector<std::string_view> split_at_colons(std::string_view key) {
  std::vector<std::string_view> pieces;
  for (size_t from = 0;;) {
    size_t colon = key.find(':', from);
    pieces.push_back(key.substr(from, colon == std::string_view::npos ? colon : colon - from));
    if (colon == std::string_view::npos) return pieces;
    from = colon + 1;
  }
}

// One part of a JWT: compact JSON in base64url, without the "=" padding that the format forbids.
std::string segment(const json::Value& object) {
  return base64::encode_url_unpadded(object.dump(json::Style::Compact, true));
}

PublishResult failure(std::string message) { return {false, std::nullopt, std::move(message)}; }

bool is_success(int status) { return status >= 200 && status <= 299; }

// The string at `collection`, first element, "url" of a JSON body, if there is one.
std::optional<std::string> first_url(std::string_view body, std::string_view collection) {
  // A body that does not parse counts as having no address. upload_picture makes that an error,
  // while publish still reports success.
  try {
    const json::Value parsed = json::Value::parse(body);
    const json::Value* items = parsed.find(collection);
    const auto* array = items ? items->get_if<json::Value::Array>() : nullptr;
    if (!array || array->empty()) return std::nullopt;
    const json::Value* url = array->front().find("url");
    const auto* text = url ? url->get_if<json::Value::String>() : nullptr;
    return text ? std::optional<std::string>(*text) : std::nullopt;
  } catch (const WrenError&) {
    return std::nullopt;
  }
}

// At most one of the two texts is set, and status is then left at 0. Callers therefore test both
// texts before they look at status or body.
struct Sent {
  std::optional<std::string> no_response;  // the HTTP layer's text when nothing came back
  std::optional<std::string> unreadable;   // the text when the body could not be read whole
  int status = 0;
  std::string body;
};

using Clock = std::chrono::steady_clock;

std::string over_time(const PublishOptions& options) {
  return fmt::format("the publish took longer than {} s, the limit for one publish, and was stopped",
                     std::chrono::duration_cast<std::chrono::seconds>(options.total_timeout).count());
}

// Every request of one publish shares its deadline.
Sent send(http_client::Request request, const PublishOptions& options, Clock::time_point deadline) {
  Sent sent;
  // The cast drops fractions of a millisecond, so 0.4 ms left becomes 0 and is refused below.
  // Passing it on would be risky, as curl reads a timeout of 0 as no limit.
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  if (left <= std::chrono::milliseconds(0)) {
    sent.no_response = over_time(options);
    return sent;
  }
  request.timeout = left;
  request.connect_timeout = options.connect_timeout;
  request.stall_timeout = options.stall_timeout;
  const Clock::time_point started = Clock::now();
  http_client::Outcome outcome =
      http_client::perform_shared(std::move(request), http_client::small_answer_max_body);
  if (outcome.failure) {
    // curl may end a transfer that ran out of time a moment before its limit.
    constexpr auto kTimerSlack = std::chrono::milliseconds(100);
    // Tells the publish deadline from other timeouts. With 5000 ms left, a timeout after 4950 ms
    // counts as the deadline, since it is past 4900; one after 2000 ms, such as a connect or stall
    // limit, keeps its own description.
    bool late = outcome.failure->kind == http_client::FailureKind::Timeout && Clock::now() - started >= left - kTimerSlack;
    // The text goes to no_response when no status arrived and to unreadable when one did, which
    // separates a server that never answered from an answer that broke off.
    std::string why = late ? over_time(options) : outcome.failure->description;
    (outcome.response.status == 0 ? sent.no_response : sent.unreadable) = std::move(why);
    return sent;
  }
  sent.status = outcome.response.status;
  // The body may end up in an error message, so invalid bytes are replaced first.
  sent.body = path_util::lossy_utf8(outcome.response.body);
  return sent;
}

// The uploaded picture's address, or the upload error.
struct Uploaded {
  std::optional<std::string> address;
  std::string error;
};

Uploaded upload_picture(std::string_view base, std::string_view authorization,
                        const svg_block::ValidSvg& svg, const PublishOptions& options, Clock::time_point deadline) {
  // A boundary must not occur inside the parts it separates; a fresh nonce makes a clash with the
  // SVG's text very unlikely.
  const std::string boundary = "wren-" + markdown_pipeline::new_nonce();
  Sent sent = send(upload_request(base, authorization, boundary, upload_body(boundary, svg.upload_name(), svg.text)),
                   options, deadline);
  if (sent.no_response) return {std::nullopt, "network error: " + *sent.no_response};
  if (sent.unreadable) return {std::nullopt, "could not read the response: " + *sent.unreadable};
  if (!is_success(sent.status)) return {std::nullopt, api_error_message(sent.status, sent.body)};
  auto address = first_url(sent.body, "images");
  if (!address) return {std::nullopt, "the response had no image URL"};
  return {std::move(address), {}};
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a replacement that contains the searched text
  // is not replaced again. The searched text must not be empty, or the loop would not end.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

DecodedSecret decode_hex_secret(std::string_view hex) {
  // An even length guarantees that hex[i + 1] exists in the loop below. An empty text decodes to
  // no bytes, not to an error.
  if (hex.size() % 2 != 0) return {std::nullopt, "Odd length hex string"};
  std::string bytes;
  bytes.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    // Checked before the digits, with a message that differs from the next one in its capital
    // letter: "a" followed by half of a two-byte character fails here, a whole two-byte character
    // fails below.
    if (!pair_is_text(hex[i], hex[i + 1])) return {std::nullopt, "Invalid digit found in string"};
    int high = hex_value(hex[i]);
    int low = hex_value(hex[i + 1]);
    if (high < 0 || low < 0) return {std::nullopt, "invalid digit found in string"};
    // The first digit is the high half: "4f" gives 4 * 16 + 15 = 79.
    bytes += static_cast<char>(high << 4 | low);
  }
  return {std::move(bytes), {}};
}

// Builds header.payload.signature. The id travels readable in the header as "kid", while the
// secret goes into the signature alone.
AdminToken generate_ghost_jwt(std::string_view api_key, const WallClock& clock) {
  const auto pieces = split_at_colons(api_key);
  if (pieces.size() != 2) return {std::nullopt, "Invalid Ghost API key format. Expected 'id:secret'."};
  DecodedSecret secret = decode_hex_secret(pieces[1]);
  if (!secret.bytes) return {std::nullopt, "Failed to decode Ghost secret from hex: " + secret.error};

  const auto since_epoch = clock().time_since_epoch();
  // Must come before the cast to unsigned, which would turn a negative time into a huge one.
  if (since_epoch.count() < 0) return {std::nullopt, "the system clock is set before 1970"};
  const auto issued = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count());

  json::Value header = json::Value::Object{{"alg", "HS256"}, {"kid", std::string(pieces[0])}, {"typ", "JWT"}};
  // With a clock at 1000 seconds, iat is 1000 and exp is 1300.
  json::Value payload = json::Value::Object{
      {"aud", "/admin/"}, {"exp", issued + token_lifetime_seconds}, {"iat", issued}};
  const std::string signing_input = segment(header) + "." + segment(payload);
  // The key is the decoded bytes, not their hex text, and the signature covers exactly the
  // characters that are sent, so signing_input must not be rebuilt or altered afterwards.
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

// The post is wrapped in an array of one under "posts", the same name under which publish looks
// for the address in the answer.
json::Value build_post_body(const PublishingProfile& profile, std::string_view title, std::string_view html) {
  json::Value post = json::Value::Object{
      {"html", html}, {"status", profile.publish_as_draft ? "draft" : "published"}, {"title", title}};
  return json::Value::Object{{"posts", json::Value::Array{std::move(post)}}};
}

// Lays out a multipart form with two parts, the SVG file and a "purpose" field. file_name is
// placed between quotes as it is, so it must hold no quote or line break.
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
  // The line break before the dashes belongs to the boundary, not to the file, so the SVG's bytes
  // arrive unchanged.
  run({"\r\n--", boundary, "\r\n"});
  run({"Content-Disposition: form-data; name=\"purpose\"\r\n\r\n"});
  run({"image\r\n"});
  // The two dashes after the boundary mark the end of the form.
  run({"--", boundary, "--\r\n"});
  return body;
}

// The address sits in a double-quoted attribute, where "&" and the quote are the characters that
// need escaping.
std::string picture_element(std::string_view address, std::string_view alt) {
  std::string escaped;
  for (char c : address) {
    if (c == '&') escaped += "&amp;";
    else if (c == '"') escaped += "&quot;";
    else escaped += c;
  }
  return "<img src=\"" + escaped + "\" alt=\"" + svg_block::html_escape(alt) + "\">";
}

std::string api_error_message(int status, std::string_view body) {
  return fmt::format("Ghost API error ({}): {}", http_client::status_text(status),
                     unicode::first_bytes_on_boundary(body, quoted_body_limit));
}

// boundary must be the one given to upload_body, or the server cannot find the parts.
http_client::Request upload_request(std::string_view base, std::string_view authorization,
                                    std::string_view boundary, std::string body) {
  http_client::Request request;
  request.method = "POST";
  request.url = std::string(base) + std::string(images_path);
  request.headers = {{"Authorization", std::string(authorization)},
                     {"Content-Type", "multipart/form-data; boundary=" + std::string(boundary)}};
  request.body = std::move(body);
  return request;
}

http_client::Request post_request(std::string_view base, std::string_view authorization, std::string body) {
  http_client::Request request;
  request.method = "POST";
  request.url = std::string(base) + std::string(posts_path);
  request.headers = {{"Content-Type", "application/json"}, {"Authorization", std::string(authorization)}};
  request.body = std::move(body);
  return request;
}

PublishResult publish(const PublishingProfile& profile, const std::string& title, const std::string& markdown,
                      const std::string& api_key, const CitationContext& citations,
                      const PublishOptions& options) {
  // The clock starts before the token and the rendering, so their time counts against the limit
  // too.
  const Clock::time_point deadline = Clock::now() + options.total_timeout;
  AdminToken token = generate_ghost_jwt(api_key, options.clock);
  if (!token.token) return failure("Failed to generate authentication token: " + token.error);
  const std::string base = admin_base_url(profile);
  // Checked before the first request, since the uploads as well as the post carry the token.
  if (!http_client::may_carry_credentials(base)) {
    return failure(fmt::format("The admin token was not sent: {} uses plain http to another machine; use "
                               "https or a server on this machine.",
                               http_client::redacted_url(base)));
  }
  // One token serves all the requests, so its lifetime has to cover the whole publish.
  const std::string authorization = "Ghost " + *token.token;

  const citations::Bibliography* bibliography = citations.bibliography ? &*citations.bibliography : nullptr;
  // A style goes along only with a bibliography; without one the renderer gets neither.
  auto style = bibliography ? std::optional<citations::CslStyle>(citations.style) : std::nullopt;
  auto rendered = markdown_pipeline::markdown_to_html_with_svg_blocks(markdown, markdown_pipeline::RenderTarget::Publish,
                                                                      bibliography, style);
  // Addresses by upload name, so a picture used twice is uploaded once yet gets two elements, each
  // with its own alt text. This relies on equal names meaning equal pictures.
  std::map<std::string, std::string> uploaded;
  for (const auto& block : rendered.svg_blocks) {
    const std::string name = block.svg.upload_name();
    auto cached = uploaded.find(name);
    if (cached == uploaded.end()) {
      Uploaded picture = upload_picture(base, authorization, block.svg, options, deadline);
      // Ends the publish before any post is made; pictures uploaded earlier in the loop stay on
      // the server.
      if (!picture.address) return failure("Could not upload an SVG image to Ghost: " + picture.error);
      cached = uploaded.emplace(name, std::move(*picture.address)).first;
    }
    // The paragraph around the placeholder is replaced with it, so the picture does not end up
    // inside a "p" element.
    replace_all(rendered.html, "<p>" + block.placeholder + "</p>", picture_element(cached->second, block.svg.alt()));
  }

  std::string body = build_post_body(profile, title, rendered.html).dump(json::Style::Compact, true);
  Sent sent = send(post_request(base, authorization, std::move(body)), options, deadline);
  if (sent.no_response) return failure("Network error publishing to Ghost: " + *sent.no_response);
  // A status had already arrived, so the post may exist on the server, and trying again could
  // create a second one.
  if (sent.unreadable) return failure("Failed to read Ghost response: " + *sent.unreadable);
  if (!is_success(sent.status)) return failure(api_error_message(sent.status, sent.body));
  // The address is optional: a 2xx answer without one is still a success.
  return {true, first_url(sent.body, "posts"), std::nullopt};
}

}  // namespace wren::publishing::ghost
