/*
 * Matches a provider name against the presets and settles which API key, if any, a request
 * carries. The overload for saved settings fetches the key by the endpoint's host and passes it to
 * the other, so both follow one rule.
 */
#include "assistant/assistant_settings.hpp"

#include "assistant/ai_key.hpp"
#include "support/text_trim.hpp"

namespace wren::app {

// Points into `presets`, so it is valid only while that vector stays alive and unchanged; null
// when no name matches.
const wrenfold_core::AiProviderPreset* selectedPreset(const std::vector<wrenfold_core::AiProviderPreset>& presets,
                                                      const std::string& provider) {
  for (const auto& preset : presets) {
    if (preset.provider == provider) return &preset;
  }
  return nullptr;
}

std::optional<std::string> effectiveApiKey(const std::vector<wrenfold_core::AiProviderPreset>& presets,
                                           const std::string& provider, const std::string& typedKey) {
  if (const auto* preset = selectedPreset(presets, provider); preset && !preset->requiresApiKey) return std::nullopt;
  std::string key = trimWhitespace(typedKey);
  if (key.empty()) return std::nullopt;
  return key;
}

std::optional<std::string> effectiveApiKey(const std::vector<wrenfold_core::AiProviderPreset>& presets,
                                           const wrenfold_core::AiConfig& config, AiKey& keys) {
  return effectiveApiKey(presets, config.provider, keys.value(aiKeyHost(trimWhitespace(config.endpoint))));
}

}  // namespace wren::app
