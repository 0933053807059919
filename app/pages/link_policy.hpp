// Which navigations inside a page proceed, leave the app, or are cancelled.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wren::app {

enum class LinkDecision { allow, openOutside, cancel };

LinkDecision linkPolicyDecision(const std::optional<std::string>& url, const std::optional<std::string>& pageUrl,
                                bool isLinkActivation);

// The scheme of a URL text, lower-cased; nothing when it has none.
std::optional<std::string> urlScheme(std::string_view url);

}  // namespace wren::app
