#include "pages/link_policy.hpp"

#include <algorithm>
#include <array>

namespace wren::app {

namespace {

constexpr std::array<std::string_view, 3> kExternal = {"http", "https", "mailto"};
constexpr std::array<std::string_view, 4> kInternal = {"wren-asset", "wren-bundle", "file", "about"};

bool among(const auto& set, std::string_view scheme) {
  return std::find(set.begin(), set.end(), scheme) != set.end();
}

std::string_view withoutFragment(std::string_view url) { return url.substr(0, url.find('#')); }

}  // namespace

std::optional<std::string> urlScheme(std::string_view url) {
  size_t colon = url.find(':');
  if (colon == 0 || colon == std::string_view::npos) return std::nullopt;
  std::string scheme;
  for (size_t i = 0; i < colon; ++i) {
    char c = url[i];
    bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    bool ok = alpha || (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
    if (!ok) return std::nullopt;
    scheme += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return scheme;
}

LinkDecision linkPolicyDecision(const std::optional<std::string>& url, const std::optional<std::string>& pageUrl,
                                bool isLinkActivation) {
  if (!url) return LinkDecision::cancel;
  auto scheme = urlScheme(*url);
  if (!scheme) return LinkDecision::cancel;
  const bool internal = among(kInternal, *scheme);
  if (!isLinkActivation) return internal ? LinkDecision::allow : LinkDecision::cancel;
  if (among(kExternal, *scheme)) return LinkDecision::openOutside;
  if (internal && url->find('#') != std::string::npos && pageUrl &&
      withoutFragment(*url) == withoutFragment(*pageUrl)) {
    return LinkDecision::allow;
  }
  return LinkDecision::cancel;
}

}  // namespace wren::app
