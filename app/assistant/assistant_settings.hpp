// Which provider preset the window's settings name, and the key a request carries.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "wrenfold_core/wrenfold_core.hpp"

namespace wren::app {

class AiKey;

const wrenfold_core::AiProviderPreset* selectedPreset(const std::vector<wrenfold_core::AiProviderPreset>& presets,
                                                      const std::string& provider);

// None for a preset that needs no key; else the typed key without surrounding white space, or
// none when nothing is left. A provider without a preset sends a key whenever one is typed.
std::optional<std::string> effectiveApiKey(const std::vector<wrenfold_core::AiProviderPreset>& presets,
                                           const std::string& provider, const std::string& typedKey);
// The same for saved provider settings, with the key kept for their endpoint's host.
std::optional<std::string> effectiveApiKey(const std::vector<wrenfold_core::AiProviderPreset>& presets,
                                           const wrenfold_core::AiConfig& config, AiKey& keys);

}  // namespace wren::app
