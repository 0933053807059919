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

// Runs the request on the shared runtime and waits for its own result only.
Outcome perform_shared(Request request);

}  // namespace wren::http_client
