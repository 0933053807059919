// Publishing a note to its profile's site: the outcome record every publish answers with.
#pragma once

#include <optional>
#include <string>

#include "publishing/profiles.hpp"

namespace wren::publishing {

// Every failure arrives here rather than as an error: `error_message` is present exactly when
// `success` is false, and `url` only on success, when the site named the new post.
struct PublishResult {
  bool success = false;
  std::optional<std::string> url;
  std::optional<std::string> error_message;
  bool operator==(const PublishResult&) const = default;
};

}  // namespace wren::publishing
