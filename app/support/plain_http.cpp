/*
 * Parses the URL with GLib and judges it by scheme and host; both public functions go through
 * parseUrl and so agree on the host.
 */
#include "support/plain_http.hpp"

#include <glib.h>

#include <string>

#include "support/text_trim.hpp"

namespace wren::app {

namespace {

bool isLoopbackHost(const std::string& host) {
  if (host == "localhost" || host == "::1" || host == "[::1]") return true;
  const bool dottedDigits = !host.empty() && host.find_first_not_of("0123456789.") == std::string::npos;
  return dottedDigits && host.starts_with("127.");
}

struct ParsedUrl {
  std::string scheme;
  std::string host;  // lower case
};

ParsedUrl parseUrl(std::string_view url) {
  const std::string text = trimWhitespace(url);
  GUri* parsed = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
  // The empty result has no scheme and no host, which gives false in isPlainHttpToAnotherMachine
  // and "" in urlHost.
  if (!parsed) return {};
  ParsedUrl out;
  if (const char* scheme = g_uri_get_scheme(parsed)) out.scheme = scheme;
  if (const char* host = g_uri_get_host(parsed)) out.host = host;
  g_uri_unref(parsed);
  for (char& c : out.host) c = g_ascii_tolower(c);
  return out;
}

}  // namespace

bool isPlainHttpToAnotherMachine(std::string_view url) {
  const ParsedUrl parsed = parseUrl(url);
  const bool plain = g_ascii_strcasecmp(parsed.scheme.c_str(), "http") == 0;
  return plain && !parsed.host.empty() && !isLoopbackHost(parsed.host);
}

std::string urlHost(std::string_view url) { return parseUrl(url).host; }

}  // namespace wren::app
