#include "ai/model_listing.hpp"

#include "json/record.hpp"

WREN_JSON_RECORD(wren::ai::model_listing::OpenAiModelItem, "OpenAiModelItem", field("id", &T::id));
WREN_JSON_RECORD(wren::ai::model_listing::OpenAiModelListResponse, "OpenAiModelListResponse",
                 field("data", &T::data));
WREN_JSON_RECORD(wren::ai::model_listing::GoogleModel, "GoogleModel", field("name", &T::name),
                 field("supportedGenerationMethods", &T::supportedGenerationMethods));
WREN_JSON_RECORD(wren::ai::model_listing::GoogleModelListResponse, "GoogleModelListResponse",
                 field("models", &T::models));

namespace wren::ai::model_listing {

OpenAiModelListResponse read_openai_model_list(std::string_view body) {
  return json::decode<OpenAiModelListResponse>(body);
}

GoogleModelListResponse read_google_model_list(std::string_view body) {
  return json::decode<GoogleModelListResponse>(body);
}

}  // namespace wren::ai::model_listing
