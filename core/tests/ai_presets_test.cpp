/*
 * Pins down the built-in provider presets, the rule for when a provider needs an API key, and the
 * test for a local endpoint. The three hang together: a preset's local flag has to agree with what
 * endpoint_is_local says of its endpoint, and the key rule is tried with endpoints taken from the
 * presets as well as with ones that match none. Expected values are written out in full, so a
 * changed preset or rule has to be changed here as well.
 */
#include "preferences/ai_presets.hpp"

#include <gtest/gtest.h>

namespace wren::preferences {
namespace {

TEST(AiProviderPresets, TheEightPresetsInOrder) {
  struct Row {
    const char* display_name;
    const char* provider;
    const char* endpoint;
    const char* model;
    bool requires_key;
    bool local;
  };
  // Row i is compared with preset i, so moving a preset fails the test even when its values stay
  // the same.
  const Row rows[] = {
      {"Quenlo (Local)", "quenlo", "http://127.0.0.1:8181/v1/chat/completions",
       "Llama-3.2-3B-Instruct-Q8_0", false, true},
      {"Ollama (Local)", "ollama", "http://127.0.0.1:11434/v1/chat/completions", "llama3.2", false,
       true},
      {"LM Studio (Local)", "lmstudio", "http://127.0.0.1:1234/v1/chat/completions",
       "local-model", false, true},
      {"OpenAI", "openai", "https://api.openai.com/v1/chat/completions", "gpt-4o-mini", true,
       false},
      {"OpenRouter", "openrouter", "https://openrouter.ai/api/v1/chat/completions",
       "openai/gpt-4o-mini", true, false},
      {"xAI", "xai", "https://api.x.ai/v1/chat/completions", "grok-2-latest", true, false},
      {"Google (Gemini)", "google",
       "https://generativelanguage.googleapis.com/v1beta/openai/chat/completions",
       "gemini-2.0-flash", true, false},
      {"Anthropic (via OpenRouter)", "anthropic", "https://openrouter.ai/api/v1/chat/completions",
       "anthropic/claude-3.5-sonnet", true, false},
  };
  auto presets = ai_provider_presets();
  // This has to stop the test on a mismatch, because the loop runs over the presets and would read
  // past the rows if there were more of them.
  ASSERT_EQ(presets.size(), std::size(rows));
  for (size_t i = 0; i < presets.size(); ++i) {
    SCOPED_TRACE(rows[i].display_name);
    // The parentheses around the braced value keep the macro from splitting it at its commas.
    EXPECT_EQ(presets[i], (AiProviderPreset{rows[i].display_name, rows[i].provider,
                                            rows[i].endpoint, rows[i].model, rows[i].requires_key,
                                            rows[i].local}));
    // The stored flag is checked against the rule that works from the address, so the two cannot
    // drift apart unnoticed.
    EXPECT_EQ(presets[i].is_local, endpoint_is_local(presets[i].endpoint));
  }
  // Each call builds its own list.
  presets[0].display_name = "changed";
  EXPECT_EQ(ai_provider_presets()[0].display_name, "Quenlo (Local)");
}

TEST(AiProviderPresets, KeyRequiredOnlyForAMatchingCloudPreset) {
  const std::string openrouter = "https://openrouter.ai/api/v1/chat/completions";
  // Provider and endpoint must belong to the same preset. Two presets share this endpoint, so both
  // their names need a key, while an unknown name or the name of a preset with another endpoint
  // does not.
  EXPECT_TRUE(provider_requires_api_key("anthropic", openrouter));
  EXPECT_TRUE(provider_requires_api_key("openrouter", openrouter));
  EXPECT_FALSE(provider_requires_api_key("mine", openrouter));
  EXPECT_FALSE(provider_requires_api_key("openai", openrouter));
  // The endpoint is compared exactly: one trailing slash is enough to match no preset.
  EXPECT_FALSE(provider_requires_api_key("openai", "https://api.openai.com/v1/chat/completions/"));
  // This pair does match a preset, but one that needs no key.
  EXPECT_FALSE(provider_requires_api_key("ollama", "http://127.0.0.1:11434/v1/chat/completions"));
  EXPECT_FALSE(provider_requires_api_key("custom", "https://example.com/v1/chat/completions"));
}

TEST(EndpointIsLocal, Table) {
  struct Case {
    const char* endpoint;
    bool local;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8181/v1/chat/completions", true},
      {"http://127.0.0.1:11434/v1/chat/completions", true},
      {"http://127.0.0.1:1234/v1/chat/completions", true},
      {"http://localhost:8181/v1/chat/completions", true},
      {"http://localhost:11434/v1/chat/completions", true},
      {"http://localhost:1234/v1/chat/completions", true},
      {"http://localhost", true},
      {"http://127.0.0.1", true},
      {"http://localhost/v1", true},
      {"http://localhost?x=1", true},
      {"http://localhost#frag", true},
      {"http://localhost.example.com", false},
      {"http://localhost.example.com/v1/chat/completions", false},
      {"http://127.0.0.1.example.com:80/", false},
      {"http://localhostile:80", false},
      {"http://127.0.0.10:8181/", false},
      {"https://127.0.0.1:8181/v1/chat/completions", false},
      {"https://localhost:8181/v1/chat/completions", false},
      {"http://LOCALHOST:8181/v1", false},
      {"HTTP://localhost:8181/v1", false},
      {"http://127.0.0.2:8181/v1", false},
      {"http://[::1]:8181/v1", false},
      {"http://localhos", false},
      {"", false},
      {" http://localhost", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.endpoint);
    EXPECT_EQ(endpoint_is_local(c.endpoint), c.local);
  }
}

}  // namespace
}  // namespace wren::preferences
