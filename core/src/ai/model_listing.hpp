// The model lists AI providers answer with: the OpenAI-compatible and the Google form.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

}  // namespace wren::ai::model_listing
