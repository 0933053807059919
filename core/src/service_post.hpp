// One JSON POST to an outside service that takes the user's feedback or error reports: the
// caller's User-Agent and total time limit, on the shared runtime, no retry.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace wren::service_post {

struct Answer {
  // "HTTP client error: …" or "Network error: …" when no answer arrived; then nothing else holds.
  std::optional<std::string> error_message;
  int status = 0;
  // The body as text (invalid UTF-8 replaced); empty when it could not be read whole.
  std::string body;
};

Answer post_json(const std::string& endpoint, const std::string& user_agent, std::string body,
                 std::chrono::milliseconds timeout);

inline bool is_success(int status) { return status >= 200 && status <= 299; }

}  // namespace wren::service_post
