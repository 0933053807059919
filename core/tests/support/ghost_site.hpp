// A Ghost site on loopback for publishing tests: it checks each request's admin token against a
// known key and answers image uploads and posts as the test sets.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "publishing/profiles.hpp"
#include "recording_server.hpp"

namespace wren::testing {

extern const std::string ghost_secret_hex;
extern const std::string ghost_api_key;  // "key-7:" and the secret

// A token signed with the known secret for the key id "key-7", living 300 seconds; issued at
// `issued_at` when one is given, else at any time.
bool ghost_token_is_valid(const std::optional<std::string>& authorization,
                          std::optional<int64_t> issued_at = std::nullopt);

struct GhostSite {
  explicit GhostSite(std::optional<int64_t> issued_at = std::nullopt);

  // The blog's address is the server's "/blog/".
  publishing::PublishingProfile profile(bool draft = true) const;

  std::optional<int64_t> issued_at;
  int upload_status = 201;
  std::string upload_body = R"({"images":[{"url":"https://cdn.example/i.svg?a=1&b=\"2\"","ref":null}]})";
  int post_status = 201;
  std::string post_body = R"({"posts":[{"id":"p1","url":"https://blog.example/hello/"}]})";
  std::chrono::milliseconds post_delay{0};
  // While set, a post is answered only once it is cleared (or after a minute): a test sees the
  // publishing in progress however slowly the machine runs.
  std::atomic<bool> hold_posts{false};
  std::atomic<int> uploads{0};
  RecordingServer server;
};

}  // namespace wren::testing
