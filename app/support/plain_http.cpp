#include "support/plain_http.hpp"

#include <glib.h>

#include <string>

#include "support/text_trim.hpp"

namespace wren::app {

namespace {

bool isLoopbackHost(std::string host) {
  for (char& c : host) c = g_ascii_tolower(c);
  if (host == "localhost" || host == "::1" || host == "[::1]") return true;
  const bool dottedDigits = !host.empty() && host.find_first_not_of("0123456789.") == std::string::npos;
  return dottedDigits && host.starts_with("127.");
}

}  // namespace

bool isPlainHttpToAnotherMachine(std::string_view url) {
  const std::string text = trimWhitespace(url);
  GUri* parsed = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!parsed) return false;
  const char* scheme = g_uri_get_scheme(parsed);
  const char* host = g_uri_get_host(parsed);
  const bool plain = scheme && g_ascii_strcasecmp(scheme, "http") == 0;
  const bool another = host && *host && !isLoopbackHost(host);
  g_uri_unref(parsed);
  return plain && another;
}

}  // namespace wren::app
