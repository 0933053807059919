// One HTTP request on libcurl, under the core's one policy: http and https only (redirects
// too), at most 10 redirects, never a redirect from https to http, a request with a body
// redirected only to its own scheme, host and port, built-in roots only, no User-Agent, no
// "Expect:", and a fresh connection per request so no pool is shared between operations.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http_client/roots.hpp"

typedef void CURL;
struct curl_slist;

namespace wren::http_client {

inline constexpr long max_redirects = 10;

struct Header {
  std::string name;
  std::string value;
};

struct Request {
  std::string method = "GET";
  std::string url;
  std::vector<Header> headers;
  std::string body;  // sent for any method but GET
  // The whole request, connecting included, until the body has been read; none by default.
  std::optional<std::chrono::milliseconds> timeout;
  // The roots a server's chain must end in; the built-in set when empty.
  std::shared_ptr<const RootSet> roots;
  // How long connecting may take, and how long the transfer may go without moving a byte;
  // none by default.
  std::optional<std::chrono::milliseconds> connect_timeout;
  std::optional<std::chrono::seconds> stall_timeout;
};

enum class FailureKind {
  Builder,  // the request could not be formed: not a URL, another scheme, a bad header
  Connect,  // no connection was ever established (name, refusal, TLS handshake)
  Timeout,
  Other,    // sending or reading failed after connecting, too many redirects, a refused redirect
};

struct Failure {
  FailureKind kind;
  std::string description;  // names the URL without its userinfo and query
  bool untrusted_certificate = false;  // the server's chain did not verify against the roots
};

// "scheme://host[:port]/path" of a URL, without userinfo, query or fragment (where keys may
// travel); the text up to any "?" or "#" with everything before an "@" dropped when it does not
// parse.
std::string redacted_url(std::string_view url);

// Whether credentials may travel to the URL: https, or plain http to this machine (localhost,
// 127.0.0.0/8, ::1), judged by the host of the parsed URL. A text that does not parse answers
// true: the request fails before anything is sent.
bool may_carry_credentials(std::string_view url);

// Whether a value may stand in a header: tab, 32-126 and 128-255 only.
bool is_valid_header_value(std::string_view value);

// libcurl's process-wide setup, once; it is never torn down (threads may still use it at exit).
void ensure_curl_ready();

// What a transfer reports while it runs; called on the loop's thread, inside its poll.
struct TransferSinks {
  // The final response's status, once its head is complete (redirects already followed).
  std::function<void(int status)> on_head;
  // A piece of the final response's body; answering false aborts the transfer.
  std::function<bool(std::string_view bytes)> on_body;
};

// One request in flight on a TransferLoop. A request that cannot be formed is done at once
// with a Builder failure and never touches the network.
class Transfer {
 public:
  Transfer(Request request, TransferSinks sinks);
  ~Transfer();
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  bool done() const { return done_; }
  const std::optional<Failure>& failure() const { return failure_; }
  bool head_received() const { return head_received_; }
  int status() const { return status_; }
  // The final response's header lines, in order.
  const std::vector<Header>& headers() const { return headers_; }

  // For the loop: the easy handle (null when the request was refused), and its end.
  CURL* handle() const { return handle_; }
  void finish(int curl_code);

 private:
  void refuse(std::string description);
  void configure();
  static size_t header_line(char* data, size_t size, size_t count, void* self);
  static size_t body_piece(char* data, size_t size, size_t count, void* self);
  bool may_follow(const std::string& location);

  Request request_;
  TransferSinks sinks_;
  std::shared_ptr<const RootSet> roots_;
  std::string redacted_;
  CURL* handle_ = nullptr;
  curl_slist* header_list_ = nullptr;
  char error_buffer_[256] = {};

  bool done_ = false;
  bool head_received_ = false;
  std::optional<std::string> location_;  // of the response whose head is being read
  std::string current_url_;              // the URL the current response answers
  std::optional<std::string> redirect_refusal_;
  int status_ = 0;
  std::vector<Header> headers_;
  std::optional<Failure> failure_;
};

}  // namespace wren::http_client
