// Publishing a note to its profile's site: the outcome record, and the dispatch by platform.
#pragma once

#include <optional>
#include <string>

#include "publishing/profiles.hpp"

namespace wren {
struct CitationContext;
}

namespace wren::publishing {

// Every failure arrives here rather than as an error: `error_message` is present exactly when
// `success` is false, and `url` only on success, when the site named the new post.
struct PublishResult {
  bool success = false;
  std::optional<std::string> url;
  std::optional<std::string> error_message;
  bool operator==(const PublishResult&) const = default;
};

// Renders the note with the citation context and publishes it with the key given (the profile's
// own key is not read); the caller waits while the requests run on the shared runtime.
PublishResult publish(const PublishingProfile& profile, const std::string& title, const std::string& markdown,
                      const std::string& api_key, const CitationContext& citations);

}  // namespace wren::publishing
