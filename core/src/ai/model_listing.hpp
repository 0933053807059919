// The model lists AI providers answer with: the OpenAI-compatible and the Google form.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http_client/roots.hpp"

namespace wren::ai::model_listing {

struct OpenAiModelItem {
  std::string id;
};

struct OpenAiModelListResponse {
  std::vector<OpenAiModelItem> data;
};

struct GoogleModel {
  std::string name;  // "models/..." as the provider writes it
  std::optional<std::vector<std::string>> supportedGenerationMethods;
};

struct GoogleModelListResponse {
  std::vector<GoogleModel> models;
};

// Both read the whole response body and throw WrenError (JsonError) with the reader's message;
// one malformed model fails the whole answer.
OpenAiModelListResponse read_openai_model_list(std::string_view body);
GoogleModelListResponse read_google_model_list(std::string_view body);

// The models path for a chat-completions path: "/v1/chat/completions" gives "/v1/models".
std::string derive_models_path(std::string_view path);

// The chat-completions path for an endpoint path as typed: "/v1", "/v1/" and "/v1/models" give
// "/v1/chat/completions"; a path ending in "/completions" stays as it is.
std::string chat_completions_path(std::string_view path);
// The endpoint URL with chat_completions_path applied; a text that is no URL stays as it is,
// so sending it fails as before. Both the chat and the model list start from this one URL.
std::string chat_completions_url(const std::string& endpoint);

struct ListingOptions {
  // The Google Generative Language API's models collection (no query).
  std::string google_models_url = default_google_models_url();
  std::chrono::milliseconds timeout{10000};
  std::shared_ptr<const http_client::RootSet> roots;  // the built-in set when empty

  static std::string default_google_models_url();
};

// The provider's model identifiers in ascending byte order, duplicates kept. Runs on the shared
// network runtime, the caller waiting. Throws WrenError (Generic) with a message that never
// holds the key.
std::vector<std::string> list_models(const std::string& provider, const std::string& endpoint,
                                     const std::optional<std::string>& api_key,
                                     const ListingOptions& options = {});

}  // namespace wren::ai::model_listing
