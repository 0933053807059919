/*
 * Runs one HTTP request on a libcurl easy handle and turns its outcome into a status, headers and
 * at most one classified failure. The constructor checks the URL and headers, then sets up the
 * handle; a request refused there is done with no handle at all. While libcurl drives the
 * transfer, it calls back with header lines and body pieces, and the header callback decides at
 * the end of each head whether a redirect may go on or the response is reported. The end code
 * finally goes to finish(), which reads the flags and refusal text those callbacks left behind.
 * The free functions supply the URL and header checks this relies on.
 */
#include "http_client/request.hpp"

#include <curl/curl.h>
#include <fmt/format.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <mutex>

#include "error.hpp"
#include "path_util.hpp"

namespace wren::http_client {
namespace {

// Replaces whatever trust the TLS library set up by the chosen roots alone.
CURLcode install_roots(CURL*, void* ssl_ctx, void* roots) {
  // SSL_CTX_set_cert_store takes over one reference to the store and drops the store the context
  // had. The extra reference taken first keeps the RootSet's own one intact when the context is
  // freed.
  X509_STORE* store = static_cast<const RootSet*>(roots)->store();
  if (!X509_STORE_up_ref(store)) return CURLE_OUT_OF_MEMORY;
  SSL_CTX_set_cert_store(static_cast<SSL_CTX*>(ssl_ctx), store);
  return CURLE_OK;
}

// TLS handshake and certificate errors count as connect failures along with name and socket
// errors. finish() asks this only while no response head has arrived.
bool is_connect_failure(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return true;
    default:
      return false;
  }
}

// Returns an owned copy, since libcurl's text must go back through curl_free. With no flags set, a
// part the URL does not write, such as a port, comes back as none instead of a default.
std::optional<std::string> url_part(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK) return std::nullopt;
  std::string copy = text;
  curl_free(text);
  return copy;
}

std::string ascii_lower_name(std::string_view name) { return path_util::ascii_lower(name); }

// Where a URL leads: its scheme, host and port (the scheme's default when none is written).
struct Origin {
  std::string scheme;
  std::string host;
  std::string port;
  std::string url;  // the whole URL, resolved
  bool operator==(const Origin& other) const {
    return scheme == other.scheme && host == other.host && port == other.port;
  }
};

// `reference` resolved against `base` (a Location may be relative); none when it does not parse.
std::optional<Origin> resolve(const std::string& base, const std::string& reference) {
  CURLU* parsed = curl_url();
  std::optional<Origin> origin;
  if (parsed && curl_url_set(parsed, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
      curl_url_set(parsed, CURLUPART_URL, reference.c_str(), 0) == CURLUE_OK) {
    char* port = nullptr;
    // Asks for 443 or 80 when no port is written, so an implied and a spelled-out default port
    // compare equal.
    if (curl_url_get(parsed, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
      origin = Origin{ascii_lower_name(url_part(parsed, CURLUPART_SCHEME).value_or("")),
                      ascii_lower_name(url_part(parsed, CURLUPART_HOST).value_or("")), port,
                      url_part(parsed, CURLUPART_URL).value_or("")};
      curl_free(port);
    }
  }
  curl_url_cleanup(parsed);
  return origin;
}

}  // namespace

// If initialisation throws, the once flag stays unset and the next call tries again.
void ensure_curl_ready() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      throw UnexpectedFailure("HTTP client: libcurl could not be initialised");
    }
  });
}

std::string redacted_url(std::string_view url) {
  CURLU* parsed = curl_url();
  std::string text(url);
  std::string result;
  if (parsed && curl_url_set(parsed, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK) {
    auto scheme = url_part(parsed, CURLUPART_SCHEME);
    auto host = url_part(parsed, CURLUPART_HOST);
    auto port = url_part(parsed, CURLUPART_PORT);
    auto path = url_part(parsed, CURLUPART_PATH);
    result = fmt::format("{}://{}{}{}", scheme.value_or(""), host.value_or(""),
                         port ? ":" + *port : "", path.value_or("/"));
  } else {
    result = text.substr(0, text.find_first_of("?#"));
    auto scheme_end = result.find("://");
    size_t authority = scheme_end == std::string::npos ? 0 : scheme_end + 3;
    auto at = result.find('@', authority);
    if (at != std::string::npos && result.find('/', authority) > at) {
      result.erase(authority, at + 1 - authority);
    }
  }
  curl_url_cleanup(parsed);
  return result;
}

bool may_carry_credentials(std::string_view url) {
  CURLU* parsed = curl_url();
  std::string text(url);
  bool allowed = true;
  if (parsed && curl_url_set(parsed, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK) {
    std::string scheme = ascii_lower_name(url_part(parsed, CURLUPART_SCHEME).value_or(""));
    std::string host = ascii_lower_name(url_part(parsed, CURLUPART_HOST).value_or(""));
    // Requiring digits and dots alone keeps a name such as "127.example.com" from passing as
    // loopback on its prefix.
    bool ipv4 = !host.empty() && host.find_first_not_of("0123456789.") == std::string::npos;
    bool loopback = host == "localhost" || host == "[::1]" || (ipv4 && host.starts_with("127."));
    allowed = scheme != "http" || loopback;
  }
  curl_url_cleanup(parsed);
  return allowed;
}

bool is_valid_header_value(std::string_view value) {
  // The unsigned type matters: as signed chars, bytes from 128 up would be negative and fail the
  // range test. CR, LF and NUL are rejected, so a value cannot begin another header line; an empty
  // value passes.
  for (unsigned char c : value) {
    if (c == '\t' || (c >= 32 && c != 127)) continue;
    return false;
  }
  return true;
}

Transfer::Transfer(Request request, TransferSinks sinks)
    : request_(std::move(request)), sinks_(std::move(sinks)) {
  ensure_curl_ready();
  // Held for the transfer's lifetime, because the handle gets only a raw pointer to the set.
  roots_ = request_.roots ? request_.roots : RootSet::built_in();
  CURLU* parsed = curl_url();
  if (!parsed) throw UnexpectedFailure("HTTP client: out of memory");
  // Parsed only to test it; configure() hands libcurl the original text. A refusal here gives
  // libcurl's reason without the URL, as no redacted form exists yet.
  CURLUcode parse = curl_url_set(parsed, CURLUPART_URL, request_.url.c_str(), 0);
  curl_url_cleanup(parsed);
  if (parse != CURLUE_OK) {
    refuse(fmt::format("builder error: {}", curl_url_strerror(parse)));
    return;
  }
  redacted_ = redacted_url(request_.url);
  current_url_ = request_.url;
  // A colon or line break in a name would change how the header line splits, so it is refused like
  // a bad value. The message leaves out the header itself, which may hold a key.
  for (const auto& header : request_.headers) {
    if (!is_valid_header_value(header.value) || header.name.empty() ||
        header.name.find_first_of(":\r\n") != std::string::npos) {
      refuse(fmt::format("builder error for url ({}): invalid header value", redacted_));
      return;
    }
  }
  handle_ = curl_easy_init();
  if (!handle_) throw UnexpectedFailure("HTTP client: libcurl could not make a handle");
  configure();
}

Transfer::~Transfer() {
  // The handle goes first because it still refers to the header list, which libcurl does not copy.
  if (handle_) curl_easy_cleanup(handle_);
  curl_slist_free_all(header_list_);
}

// Leaves handle_ null and done_ set, so the owner sees a finished transfer with its failure ready.
void Transfer::refuse(std::string description) {
  failure_ = Failure{FailureKind::Builder, std::move(description)};
  done_ = true;
}

// The handle keeps pointers to this object, its error buffer, body, header list and roots. They
// must stay in place and alive until the handle is cleaned up, so the body must not be changed
// after this.
void Transfer::configure() {
  CURL* h = handle_;
  curl_easy_setopt(h, CURLOPT_URL, request_.url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // libcurl follows redirects by itself; header_line() vets each one and stops those the policy
  // forbids.
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, max_redirects);
  // Keeps libcurl from using signals for timeouts, which does not suit a process with several
  // threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
  // A resumed TLS session would skip presenting a chain to check against this request's roots.
  curl_easy_setopt(h, CURLOPT_SSL_SESSIONID_CACHE, 0L);
  // Debian's libcurl would otherwise add the system bundle to the roots.
  curl_easy_setopt(h, CURLOPT_CAINFO, nullptr);
  curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
  // The loop's CA cache would hand one request's roots to the next.
  curl_easy_setopt(h, CURLOPT_CA_CACHE_TIMEOUT, 0L);
  curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, install_roots);
  curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, const_cast<RootSet*>(roots_.get()));
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer_);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Transfer::header_line);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Transfer::body_piece);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
  // Lets code that holds only the easy handle find its Transfer again.
  curl_easy_setopt(h, CURLOPT_PRIVATE, this);

  for (const auto& header : request_.headers) {
    std::string line = header.name + ": " + header.value;
    header_list_ = curl_slist_append(header_list_, line.c_str());
  }
  // A name with no value removes the header libcurl might add itself, and with it the wait for a
  // 100 response before the body is sent.
  header_list_ = curl_slist_append(header_list_, "Expect:");
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, header_list_);

  if (request_.method == "GET") {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else {
    // libcurl reads the body from request_ without copying it. The explicit size lets it contain
    // zero bytes.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request_.body.data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body.size()));
    // POSTFIELDS already selects POST; for another method, such as PUT, only the word in the
    // request line is replaced and the body is sent the same way.
    if (request_.method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request_.method.c_str());
  }
  if (request_.timeout) {
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request_.timeout->count()));
  }
  if (request_.connect_timeout) {
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request_.connect_timeout->count()));
  }
  if (request_.stall_timeout) {
    // Less than one byte a second over the whole stall period ends the transfer with libcurl's
    // timeout code, which finish() reports as Timeout.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request_.stall_timeout->count()));
  }
}

// libcurl calls this once per header line, for every response in a redirect chain. A status line
// resets the collected state, named lines fill it, and the blank line closing the head triggers
// the decision on it.
size_t Transfer::header_line(char* data, size_t size, size_t count, void* self) {
  auto& transfer = *static_cast<Transfer*>(self);
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    // A new response begins: a redirect's or an interim one's head is forgotten.
    transfer.headers_.clear();
    transfer.location_.reset();
    return line.size();
  }
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (!line.empty()) {
    auto colon = line.find(':');
    if (colon != std::string_view::npos) {
      std::string name(line.substr(0, colon));
      std::string value(line.substr(colon + 1));
      // For a value of blanks alone the search gives npos, and the erase empties it.
      value.erase(0, value.find_first_not_of(" \t"));
      if (ascii_lower_name(name) == "location") transfer.location_ = value;
      transfer.headers_.push_back({std::move(name), std::move(value)});
    }
    return size * count;
  }
  long code = 0;
  curl_easy_getinfo(transfer.handle_, CURLINFO_RESPONSE_CODE, &code);
  bool interim = code < 200;
  // A 3xx without a Location, such as 304, is not followed and is reported as the final response.
  bool followed = code >= 300 && code < 400 && transfer.location_;
  // Answering less than the line aborts the transfer before libcurl follows.
  if (followed && !transfer.may_follow(*transfer.location_)) return 0;
  // The head_received_ test keeps on_head to a single call per transfer.
  if (!interim && !followed && !transfer.head_received_) {
    transfer.head_received_ = true;
    transfer.status_ = static_cast<int>(code);
    if (transfer.sinks_.on_head) transfer.sinks_.on_head(transfer.status_);
  }
  return size * count;
}

bool Transfer::may_follow(const std::string& location) {
  // Resolving the current URL against itself puts it in the same form as the target, default port
  // included, so the two compare fairly.
  auto from = resolve(current_url_, current_url_);
  auto to = resolve(current_url_, location);
  // libcurl itself refuses what does not parse or uses another scheme.
  if (!from || !to || (to->scheme != "http" && to->scheme != "https")) return true;
  if (from->scheme == "https" && to->scheme == "http") {
    redirect_refusal_ = fmt::format("{} redirected to {}, a plain-http address; the redirect was not followed",
                                    redacted_url(from->url), redacted_url(to->url));
    return false;
  }
  if (request_.method != "GET" && !(*from == *to)) {
    redirect_refusal_ = fmt::format(
        "{} redirected a request with a body to {}, another scheme, host or port; the redirect was not followed",
        redacted_url(from->url), redacted_url(to->url));
    return false;
  }
  // Moves on only once the hop is accepted, so a relative Location in the next response resolves
  // against the right URL.
  current_url_ = to->url;
  return true;
}

// Without a sink the body is read and dropped. Exceptions stop here because they must not pass
// through libcurl's C frames; they abort the transfer just as a false answer does.
size_t Transfer::body_piece(char* data, size_t size, size_t count, void* self) {
  auto& transfer = *static_cast<Transfer*>(self);
  if (!transfer.sinks_.on_body) return size * count;
  try {
    return transfer.sinks_.on_body(std::string_view(data, size * count)) ? size * count : 0;
  } catch (...) {
    return 0;
  }
}

// An HTTP error status such as 404 still ends in CURLE_OK, so it leaves failure() empty and shows
// only in status().
void Transfer::finish(int curl_code) {
  done_ = true;
  auto code = static_cast<CURLcode>(curl_code);
  if (code == CURLE_OK) return;
  // Comes before the code is classified, since libcurl reports the deliberate abort as a mere
  // write error.
  if (redirect_refusal_) {
    failure_ = Failure{FailureKind::Other, *redirect_refusal_};
    return;
  }
  // The buffer holds the more specific message but may be empty, in which case the code's general
  // text serves.
  std::string detail = error_buffer_[0] ? error_buffer_ : curl_easy_strerror(code);
  FailureKind kind = FailureKind::Other;
  std::string what = head_received_ ? "error reading response body" : "error sending request";
  // A URL can parse in the constructor and still have a scheme that the http and https limit
  // rejects once the transfer runs.
  if (code == CURLE_UNSUPPORTED_PROTOCOL || code == CURLE_URL_MALFORMAT) {
    kind = FailureKind::Builder;
    what = "builder error";
  } else if (code == CURLE_OPERATION_TIMEDOUT) {
    kind = FailureKind::Timeout;
  } else if (!head_received_ && is_connect_failure(code)) {
    kind = FailureKind::Connect;
  }
  bool untrusted = code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_ISSUER_ERROR;
  failure_ = Failure{kind, fmt::format("{} for url ({}): {}", what, redacted_, detail), untrusted};
}

}  // namespace wren::http_client
