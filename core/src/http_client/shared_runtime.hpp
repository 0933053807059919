// The process's one shared network runtime: a single worker thread with one transfer loop,
// made on first use and never stopped. Blocking operations (model listing, publishing,
// feedback, error reports) run their requests on it while their caller waits.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "http_client/request.hpp"

namespace wren::http_client {

struct Response {
  int status = 0;
  std::vector<Header> headers;
  std::string body;
};

struct Outcome {
  std::optional<Failure> failure;  // set when no complete response arrived
  Response response;
};

inline constexpr size_t default_max_body = 16 * 1024 * 1024;
// Model lists and publishing answers are small; anything near this is not one.
inline constexpr size_t small_answer_max_body = 8 * 1024 * 1024;

// Runs the request on the shared runtime and waits for its own result only. A body longer than
// `max_body` ends the transfer with a failure that says so.
Outcome perform_shared(Request request, size_t max_body = default_max_body);

}  // namespace wren::http_client
