// The built-in AI provider presets and the test for an endpoint on this machine.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wren::preferences {

struct AiProviderPreset {
  std::string display_name;
  std::string provider;
  std::string endpoint;
  std::string default_model;
  bool requires_api_key = false;
  bool is_local = false;

  bool operator==(const AiProviderPreset&) const = default;
};

// The eight presets, local servers first; a fresh list on every call.
std::vector<AiProviderPreset> ai_provider_presets();

// Whether the configured provider and endpoint are those of a preset that needs a key.
bool provider_requires_api_key(std::string_view provider, std::string_view endpoint);

// True for "http://127.0.0.1" or "http://localhost" followed by the end of the text or by ":",
// "/", "?" or "#", so that a host such as "localhost.example.com" does not pass for this machine.
bool endpoint_is_local(std::string_view endpoint);

}  // namespace wren::preferences
