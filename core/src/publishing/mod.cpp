/*
 * Hands a publish to the code for the profile's platform, with the arguments unchanged and that
 * platform's default options.
 */
#include "publishing/mod.hpp"

#include "error.hpp"
#include "publishing/ghost.hpp"

namespace wren::publishing {

PublishResult publish(const PublishingProfile& profile, const std::string& title, const std::string& markdown,
                      const std::string& api_key, const CitationContext& citations) {
  switch (profile.platform) {
    case PublishingPlatform::Ghost:
      return ghost::publish(profile, title, markdown, api_key, citations);
  }
  // Reached only when the enum holds a value outside its enumerators.
  throw UnexpectedFailure("publishing: a profile names no known platform");
}

}  // namespace wren::publishing
