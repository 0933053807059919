/*
 * Pins the exact strings produced for publishing to a Ghost site: the signed token, the admin
 * address and the request bodies. Each test compares literal output, so no server is involved.
 * Token tests pass in a fixed clock, which makes the signature reproducible, and a refused key or
 * clock shows up as an empty token plus an error text.
 */
#include "publishing/ghost.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace wren::publishing::ghost {
namespace {

// Captures the number by value, so the returned clock stays valid after this call and gives the
// same instant at each reading.
WallClock at_second(int64_t seconds) {
  return [seconds] { return std::chrono::system_clock::time_point(std::chrono::seconds(seconds)); };
}

TEST(GhostToken, SignsSortedHeaderAndPayloadWithTheDecodedSecret) {
  // Reference tokens made independently (HS256 over sorted-key compact JSON).
  auto token = generate_ghost_jwt(
      "6489f2c1a0b3:a1B2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8f90",
      at_second(1700000000));
  ASSERT_TRUE(token.token) << token.error;
  EXPECT_EQ(*token.token,
            "eyJhbGciOiJIUzI1NiIsImtpZCI6IjY0ODlmMmMxYTBiMyIsInR5cCI6IkpXVCJ9."
            "eyJhdWQiOiIvYWRtaW4vIiwiZXhwIjoxNzAwMDAwMzAwLCJpYXQiOjE3MDAwMDAwMDB9."
            "RXE4IIq3lGqurhO2pt1bWbiRy6IL7Gs4Uc_ZKZdeDd8");

  // A colon alone: empty key id, empty HMAC key.
  auto bare = generate_ghost_jwt(":", at_second(1700000000));
  ASSERT_TRUE(bare.token) << bare.error;
  EXPECT_EQ(*bare.token,
            "eyJhbGciOiJIUzI1NiIsImtpZCI6IiIsInR5cCI6IkpXVCJ9."
            "eyJhdWQiOiIvYWRtaW4vIiwiZXhwIjoxNzAwMDAwMzAwLCJpYXQiOjE3MDAwMDAwMDB9."
            "lcFTQLVxzpo6XUC_8EuocugSUL1D57NGVw4G8o3uOlo");
  // The signature follows the last dot. An HS256 signature is 32 bytes, or 256 bits; at 6 bits per
  // base64url character that takes 43 characters, with the '=' padding left off.
  const std::string signature = bare.token->substr(bare.token->rfind('.') + 1);
  EXPECT_EQ(signature.size(), 43u);
  EXPECT_EQ(signature.find('='), std::string::npos);
}

TEST(GhostToken, RefusesMalformedKeys) {
  const std::string bad_format = "Invalid Ghost API key format. Expected 'id:secret'.";
  const std::string hex = "Failed to decode Ghost secret from hex: ";
  struct Case {
    std::string key;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"no-colon", bad_format},
      {"a:b:c", bad_format},
      {"", bad_format},
      {"id:abc", hex + "Odd length hex string"},
      {"id:0g", hex + "invalid digit found in string"},
      {"id:00g0", hex + "invalid digit found in string"},
      {"id:\u00e9", hex + "invalid digit found in string"},      // one two-byte character
      {"id:a\u00e9b", hex + "Invalid digit found in string"},    // a pair splits a character
      {"id:\u20aca", hex + "Invalid digit found in string"},
      {"id:\u20ac", hex + "Odd length hex string"},
      {"id:zz\xc3\xa9", hex + "invalid digit found in string"},  // the first failing pair decides
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    auto token = generate_ghost_jwt(c.key, at_second(1700000000));
    EXPECT_FALSE(token.token);
    EXPECT_EQ(token.error, c.error);
  }
  // The explicit length 3 matters: built from the bare literal, the string would end at its
  // leading zero byte and be empty.
  EXPECT_EQ(decode_hex_secret("00fFa0").bytes, std::string("\x00\xff\xa0", 3));
  EXPECT_EQ(decode_hex_secret("").bytes, "");
}

TEST(GhostToken, ClockBeforeTheEpochMakesNoToken) {
  auto token = generate_ghost_jwt("id:00", at_second(-5));
  EXPECT_FALSE(token.token);
  EXPECT_EQ(token.error, "the system clock is set before 1970");
}

TEST(GhostAddresses, AdminBaseUrl) {
  struct Case {
    std::string site;
    std::string base;
  };
  const std::vector<Case> cases = {
      {"blog.example.com/", "https://blog.example.com"},
      {"http://blog.example.com///", "http://blog.example.com"},
      {"https://blog.example.com", "https://blog.example.com"},
      {"HTTPS://blog.example.com", "https://HTTPS://blog.example.com"},
      {"https://example.com/blog/", "https://example.com/blog"},
      {" blog.example.com ", "https:// blog.example.com "},
      {"", "https://"},
  };
  for (const auto& c : cases) {
    PublishingProfile profile;
    profile.site_url = c.site;
    EXPECT_EQ(admin_base_url(profile), c.base) << c.site;
  }
}

TEST(GhostBodies, PostBodyStatusFollowsTheDraftFlag) {
  PublishingProfile profile;
  profile.publish_as_draft = true;
  EXPECT_EQ(build_post_body(profile, "T\u00e9 \"1\"", "<p>x</p>").dump(json::Style::Compact, true),
            R"({"posts":[{"html":"<p>x</p>","status":"draft","title":"T)" "\u00e9" R"( \"1\""}]})");
  profile.publish_as_draft = false;
  EXPECT_EQ(build_post_body(profile, "T", "").dump(json::Style::Compact, true),
            R"({"posts":[{"html":"","status":"published","title":"T"}]})");
}

TEST(GhostBodies, UploadIsTheEightRunsByteForByte) {
  // The file's own final line break must survive, so a second one precedes the boundary.
  EXPECT_EQ(upload_body("wren-0123", "svg-abcdef0123.svg", "<svg/>\r\n"),
            "--wren-0123\r\n"
            "Content-Disposition: form-data; name=\"file\"; filename=\"svg-abcdef0123.svg\"\r\n"
            "Content-Type: image/svg+xml\r\n\r\n"
            "<svg/>\r\n"
            "\r\n--wren-0123\r\n"
            "Content-Disposition: form-data; name=\"purpose\"\r\n\r\n"
            "image\r\n"
            "--wren-0123--\r\n");
}

TEST(GhostBodies, PictureElementEscapesAddressAndText) {
  EXPECT_EQ(picture_element("https://x/a.svg?a=1&b=\"2\"", "1 < 2 & \"q\""),
            "<img src=\"https://x/a.svg?a=1&amp;b=&quot;2&quot;\" alt=\"1 &lt; 2 &amp; &quot;q&quot;\">");
}

}  // namespace
}  // namespace wren::publishing::ghost
