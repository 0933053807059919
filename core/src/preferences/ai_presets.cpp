/*
 * Builds the list of AI provider presets and answers two questions about a configured endpoint:
 * whether it needs a key and whether it is on this machine. preset derives is_local from the
 * address through endpoint_is_local, and provider_requires_api_key searches the same list, so a
 * new entry is picked up by both.
 */
#include "preferences/ai_presets.hpp"

#include <array>

// The cloud hosts are build settings; these are the providers' published API hosts.
#ifndef WREN_OPENAI_HOST
#define WREN_OPENAI_HOST "api.openai.com"
#endif
#ifndef WREN_OPENROUTER_HOST
// The host macros are pasted between string literals below, so an override must be a quoted
// literal with the host alone, without scheme or path.
#define WREN_OPENROUTER_HOST "openrouter.ai"
#endif
#ifndef WREN_XAI_HOST
#define WREN_XAI_HOST "api.x.ai"
#endif
#ifndef WREN_GOOGLE_AI_HOST
#define WREN_GOOGLE_AI_HOST "generativelanguage.googleapis.com"
#endif

namespace wren::preferences {
namespace {

AiProviderPreset preset(std::string display_name, std::string provider, std::string endpoint,
                        std::string default_model, bool requires_api_key) {
  // Worked out before the return statement moves endpoint away.
  bool local = endpoint_is_local(endpoint);
  return AiProviderPreset{std::move(display_name), std::move(provider), std::move(endpoint),
                          std::move(default_model), requires_api_key, local};
}

}  // namespace

std::vector<AiProviderPreset> ai_provider_presets() {
  // Two presets share this address, so an endpoint alone does not identify a provider.
  const std::string openrouter = "https://" WREN_OPENROUTER_HOST "/api/v1/chat/completions";
  return {
      preset("Quenlo (Local)", "quenlo", "http://127.0.0.1:8181/v1/chat/completions",
             "Llama-3.2-3B-Instruct-Q8_0", false),
      preset("Ollama (Local)", "ollama", "http://127.0.0.1:11434/v1/chat/completions", "llama3.2",
             false),
      preset("LM Studio (Local)", "lmstudio", "http://127.0.0.1:1234/v1/chat/completions",
             "local-model", false),
      preset("OpenAI", "openai", "https://" WREN_OPENAI_HOST "/v1/chat/completions", "gpt-4o-mini",
             true),
      preset("OpenRouter", "openrouter", openrouter, "openai/gpt-4o-mini", true),
      preset("xAI", "xai", "https://" WREN_XAI_HOST "/v1/chat/completions", "grok-2-latest", true),
      preset("Google (Gemini)", "google",
             "https://" WREN_GOOGLE_AI_HOST "/v1beta/openai/chat/completions", "gemini-2.0-flash",
             true),
      preset("Anthropic (via OpenRouter)", "anthropic", openrouter, "anthropic/claude-3.5-sonnet",
             true),
  };
}

bool provider_requires_api_key(std::string_view provider, std::string_view endpoint) {
  for (const auto& entry : ai_provider_presets()) {
    // Both texts must match exactly: "openai" with a custom endpoint, or with an extra "/" at the
    // end, needs no key by this test.
    if (entry.requires_api_key && entry.provider == provider && entry.endpoint == endpoint) {
      return true;
    }
  }
  return false;
}

bool endpoint_is_local(std::string_view endpoint) {
  static constexpr std::array<std::string_view, 2> prefixes = {"http://127.0.0.1",
                                                               "http://localhost"};
  for (std::string_view prefix : prefixes) {
    if (!endpoint.starts_with(prefix)) continue;
    if (endpoint.size() == prefix.size()) return true;
    char next = endpoint[prefix.size()];
    return next == ':' || next == '/' || next == '?' || next == '#';
  }
  return false;
}

}  // namespace wren::preferences
