/*
 * Sends one JSON POST through the shared HTTP client and folds its ways of failing into a single
 * Answer.
 */
#include "service_post.hpp"

#include "error.hpp"
#include "http_client/shared_runtime.hpp"
#include "path_util.hpp"

namespace wren::service_post {

Answer post_json(const std::string& endpoint, const std::string& user_agent, std::string body,
                 std::chrono::milliseconds timeout) {
  http_client::Request request;
  request.method = "POST";
  request.url = endpoint;
  request.headers = {{"Content-Type", "application/json"}, {"User-Agent", user_agent}};
  request.body = std::move(body);
  request.timeout = timeout;
  http_client::Outcome outcome;
  try {
    outcome = http_client::perform_shared(std::move(request));
  } catch (const UnexpectedFailure& e) {
    // The client itself could not be made (libcurl or its TLS setup).
    return {"HTTP client error: " + std::string(e.what()), 0, {}};
  }
  Answer answer;
  answer.status = outcome.response.status;
  if (outcome.failure) {
    // Status 0 means no answer arrived. If the body breaks off after a 200, the caller gets status
    // 200, an empty body and no error message, so a received status is not reported as a network
    // error.
    if (answer.status == 0) answer.error_message = "Network error: " + outcome.failure->description;
    return answer;
  }
  answer.body = path_util::lossy_utf8(outcome.response.body);
  return answer;
}

}  // namespace wren::service_post
