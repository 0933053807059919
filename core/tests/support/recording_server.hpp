// A loopback HTTP server that keeps every request it is sent whole (method, target, headers,
// body bytes, multipart bodies included) and answers each with the test's handler.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "loopback_server.hpp"

namespace wren::testing {

struct RecordedRequest {
  std::string method;
  std::string target;  // path and query as sent
  httplib::Headers headers;
  std::string body;

  // The header's value, or none when it was not sent; `count` says how often it was.
  std::optional<std::string> header(const std::string& name) const;
  size_t count(const std::string& name) const { return headers.count(name); }
};

class RecordingServer {
 public:
  using Handler = std::function<void(const RecordedRequest&, httplib::Response&)>;

  // Serves at once; every method and path reaches `handler`.
  explicit RecordingServer(Handler handler, std::string host = "127.0.0.1");

  std::string url(std::string_view path) const { return server_.url(path); }
  int port() const { return server_.port(); }
  std::vector<RecordedRequest> requests() const;

 private:
  void serve(const httplib::Request& request, httplib::Response& response);

  Handler handler_;
  mutable std::mutex mutex_;
  std::vector<RecordedRequest> requests_;
  LoopbackServer server_;
};

}  // namespace wren::testing
