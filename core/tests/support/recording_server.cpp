#include "recording_server.hpp"

namespace wren::testing {
namespace {

// The server parses multipart bodies into parts and drops the bytes; the real content type is
// set aside before the body is read so the bytes arrive as sent.
constexpr const char* set_aside_type = "X-Recorded-Content-Type";

}  // namespace

std::optional<std::string> RecordedRequest::header(const std::string& name) const {
  auto found = headers.find(name);
  if (found == headers.end()) return std::nullopt;
  return found->second;
}

RecordingServer::RecordingServer(Handler handler, std::string host)
    : handler_(std::move(handler)), server_(std::make_unique<httplib::Server>(), std::move(host)) {
  auto& server = server_.server();
  server.set_pre_routing_handler([](const httplib::Request& request, httplib::Response&) {
    // The request is the server's own, modifiable object; the handler sees it through const.
    auto& editable = const_cast<httplib::Request&>(request);
    auto type = editable.headers.find("Content-Type");
    if (type != editable.headers.end() && type->second.starts_with("multipart/")) {
      editable.headers.emplace(set_aside_type, type->second);
      type->second = "application/octet-stream";
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  const auto serve = [this](const httplib::Request& request, httplib::Response& response) {
    this->serve(request, response);
  };
  server.Get(".*", serve);
  server.Post(".*", serve);
  server.Put(".*", serve);
  server.Delete(".*", serve);
  server_.start();
}

void RecordingServer::serve(const httplib::Request& request, httplib::Response& response) {
  RecordedRequest recorded{request.method, request.target, request.headers, request.body};
  auto set_aside = recorded.headers.find(set_aside_type);
  if (set_aside != recorded.headers.end()) {
    std::string type = set_aside->second;
    recorded.headers.erase(set_aside);
    recorded.headers.find("Content-Type")->second = type;
  }
  // Headers the server adds for itself are not part of what was sent.
  for (const char* added : {"REMOTE_ADDR", "REMOTE_PORT", "LOCAL_ADDR", "LOCAL_PORT"}) {
    recorded.headers.erase(added);
  }
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(recorded);
  }
  handler_(recorded, response);
}

std::vector<RecordedRequest> RecordingServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

}  // namespace wren::testing
