/*
 * Asks a provider over HTTP which models it offers and turns the answer into a sorted list of
 * names. list_models picks the Google or the OpenAI-compatible route; both build the URL with
 * libcurl's URL parser, refuse to send a key over a plain http connection that may not carry it,
 * then pass through fetch and decode. Failures travel as exceptions raised by fail, with known
 * keys blanked out of the transport and provider texts. The path helpers also give the chat side
 * its URL, so both start from the same endpoint.
 */
#include "ai/model_listing.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>

#include "ai/credential_redaction.hpp"
#include "ai/provider_message.hpp"
#include "error.hpp"
#include "http_client/reason_phrase.hpp"
#include "http_client/request.hpp"
#include "http_client/shared_runtime.hpp"
#include "json/record.hpp"

#ifndef WREN_GOOGLE_AI_HOST
// Must be a string literal, since default_google_models_url joins it to its neighbours at compile
// time. A build can define another host.
#define WREN_GOOGLE_AI_HOST "generativelanguage.googleapis.com"
#endif

WREN_JSON_RECORD(wren::ai::model_listing::OpenAiModelItem, "OpenAiModelItem", field("id", &T::id));
WREN_JSON_RECORD(wren::ai::model_listing::OpenAiModelListResponse, "OpenAiModelListResponse",
                 field("data", &T::data));
WREN_JSON_RECORD(wren::ai::model_listing::GoogleModel, "GoogleModel", field("name", &T::name),
                 field("supportedGenerationMethods", &T::supportedGenerationMethods));
WREN_JSON_RECORD(wren::ai::model_listing::GoogleModelListResponse, "GoogleModelListResponse",
                 field("models", &T::models));

namespace wren::ai::model_listing {
namespace {

[[noreturn]] void fail(std::string message) { throw WrenError::generic(std::move(message)); }

// A parsed URL, freed with its scope.
class Url {
 public:
  Url() : url_(curl_url()) {
    if (!url_) fail("out of memory");
  }
  ~Url() { curl_url_cleanup(url_); }
  Url(const Url&) = delete;
  Url& operator=(const Url&) = delete;

  void set(CURLUPart part, const std::string& value, unsigned flags = 0) {
    CURLUcode code = curl_url_set(url_, part, value.c_str(), flags);
    if (code != CURLUE_OK) fail(curl_url_strerror(code));
  }
  std::string get(CURLUPart part) const {
    char* text = nullptr;
    CURLUcode code = curl_url_get(url_, part, &text, 0);
    if (code != CURLUE_OK) fail(curl_url_strerror(code));
    // libcurl allocates the text, so it is copied first and then released with curl_free.
    std::string copy = text;
    curl_free(text);
    return copy;
  }

 private:
  CURLU* url_;
};

// Sends the GET and answers the body of a 2xx response. `credentials`: every key the request
// carries (in its header or its URL), blanked out of what a failure says.
std::string fetch(const std::string& url, const std::optional<std::string>& bearer_key,
                  const std::vector<std::string>& credentials, const ListingOptions& options) {
  http_client::Request request;
  request.url = url;
  request.timeout = options.timeout;
  request.roots = options.roots;
  // A missing or empty key sends no Authorization header, which suits servers that need none. The
  // Google route passes no bearer key, as its key is in the URL.
  if (bearer_key && !bearer_key->empty()) {
    std::string value = "Bearer " + *bearer_key;
    if (!http_client::is_valid_header_value(value)) {
      fail("Invalid API Key format: failed to parse header value");
    }
    request.headers.push_back({"Authorization", std::move(value)});
  }
  http_client::Outcome outcome =
      http_client::perform_shared(std::move(request), http_client::small_answer_max_body);
  if (outcome.failure) fail(redact_credentials(outcome.failure->description, credentials));
  int status = outcome.response.status;
  // Anything outside 200 to 299 is a failure, a redirect answer included. The message grows from
  // the status to the provider's own words and, for a 404, the URL tried.
  if (status < 200 || status > 299) {
    std::string detail = redact_credentials(provider_message(outcome.response.body), credentials);
    std::string message = "HTTP " + http_client::status_text(status);
    if (!detail.empty()) message += ": " + detail;
    // The URL is quoted through redacted_url because a Google URL holds the key in its query.
    if (status == 404) message += " (nothing answers at " + http_client::redacted_url(url) + ")";
    fail(std::move(message));
  }
  // A member of a local object is not moved implicitly, so without std::move the whole body would
  // be copied.
  return std::move(outcome.response.body);
}

// Has to run before fetch: once the request is sent, the key has already left.
void refuse_plain_http_key(const std::string& url) {
  if (http_client::may_carry_credentials(url)) return;
  fail(fmt::format("The API key was not sent: {} uses plain http to another machine; use https or "
                   "a server on this machine.",
                   http_client::redacted_url(url)));
}

template <class Record, class Reader>
Record decode(std::string_view body, Reader reader) {
  try {
    return reader(body);
  } catch (const WrenError& error) {
    std::string why = error.is<JsonError>() ? error.as<JsonError>().message : error.display();
    fail("failed to decode response: " + why);
  }
}

std::vector<std::string> list_openai(const std::string& endpoint,
                                     const std::optional<std::string>& api_key,
                                     const ListingOptions& options) {
  Url url;
  url.set(CURLUPART_URL, chat_completions_url(endpoint));
  // Only the path is swapped, so host, port and query survive. An endpoint path of "/v1" first
  // becomes "/v1/chat/completions" and then "/v1/models".
  url.set(CURLUPART_PATH, derive_models_path(url.get(CURLUPART_PATH)));
  std::string models_url = url.get(CURLUPART_URL);
  if (api_key && !api_key->empty()) refuse_plain_http_key(models_url);
  // Without a key the credential list holds one empty string, which redact_credentials skips.
  auto answer = decode<OpenAiModelListResponse>(fetch(models_url, api_key, {api_key.value_or("")}, options),
                                                read_openai_model_list);
  std::vector<std::string> ids;
  for (auto& item : answer.data) ids.push_back(std::move(item.id));
  return ids;
}

std::vector<std::string> list_google(const std::optional<std::string>& api_key,
                                     const ListingOptions& options) {
  if (!api_key || api_key->empty()) fail("Google model listing requires an API key");
  Url url;
  url.set(CURLUPART_URL, options.google_models_url);
  // The key is percent-encoded and appended, so a query already in the configured URL is kept.
  url.set(CURLUPART_QUERY, "key=" + *api_key, CURLU_APPENDQUERY | CURLU_URLENCODE);
  std::string models_url = url.get(CURLUPART_URL);
  refuse_plain_http_key(models_url);
  auto answer = decode<GoogleModelListResponse>(fetch(models_url, std::nullopt, {*api_key}, options),
                                                read_google_model_list);
  std::vector<std::string> names;
  for (auto& model : answer.models) {
    const auto& methods = model.supportedGenerationMethods;
    // Models that list no methods, or not generateContent, are left out.
    if (!methods || std::find(methods->begin(), methods->end(), "generateContent") == methods->end()) {
      continue;
    }
    std::string_view name = model.name;
    // The prefix is 7 characters long, so "models/abc" is listed as "abc".
    if (name.starts_with("models/")) name.remove_prefix(7);
    names.emplace_back(name);
  }
  return names;
}

}  // namespace

std::string ListingOptions::default_google_models_url() {
  return "https://" WREN_GOOGLE_AI_HOST "/v1beta/models";
}

std::string derive_models_path(std::string_view path) {
  // The longer suffix must come first: "/v1/chat/completions" also ends in "/completions", and
  // cutting just that would give "/v1/chat/models".
  for (std::string_view suffix : {"/chat/completions", "/completions"}) {
    if (path.ends_with(suffix)) {
      return std::string(path.substr(0, path.size() - suffix.size())) + "/models";
    }
  }
  if (path.ends_with("/models")) return std::string(path);
  // Avoids a double slash: "/v1/" gives "/v1/models" and "/" gives "/models".
  if (path.ends_with('/')) path.remove_suffix(1);
  return std::string(path) + "/models";
}

std::string chat_completions_path(std::string_view path) {
  while (path.ends_with('/')) path.remove_suffix(1);
  // Covers the chat form and a plain "/v1/completions" alike. Trailing slashes are gone by now, so
  // "/v1/models/" is also recognised below.
  if (path.ends_with("/completions")) return std::string(path);
  if (path.ends_with("/models")) path.remove_suffix(std::string_view("/models").size());
  return std::string(path) + "/chat/completions";
}

std::string chat_completions_url(const std::string& endpoint) {
  try {
    Url url;
    url.set(CURLUPART_URL, endpoint);
    url.set(CURLUPART_PATH, chat_completions_path(url.get(CURLUPART_PATH)));
    return url.get(CURLUPART_URL);
  } catch (const WrenError&) {
    // The unparsed text goes back to the caller, and list_openai then reports libcurl's reason
    // when it sets the same text again.
    return endpoint;
  }
}

std::vector<std::string> list_models(const std::string& provider, const std::string& endpoint,
                                     const std::optional<std::string>& api_key,
                                     const ListingOptions& options) {
  // Any provider name but "google" takes the OpenAI-compatible route. The Google route ignores
  // endpoint.
  auto ids = provider == "google" ? list_google(api_key, options)
                                  : list_openai(endpoint, api_key, options);
  // Byte order puts upper case before lower case, so "Zeta" comes before "alpha".
  std::stable_sort(ids.begin(), ids.end());
  return ids;
}

OpenAiModelListResponse read_openai_model_list(std::string_view body) {
  return json::decode<OpenAiModelListResponse>(body);
}

GoogleModelListResponse read_google_model_list(std::string_view body) {
  return json::decode<GoogleModelListResponse>(body);
}

}  // namespace wren::ai::model_listing
