#include <fmt/format.h>

#include "ai/mod.hpp"
#include "ai/provider_message.hpp"
#include "log.hpp"
#include "unicode.hpp"

namespace wren::ai {

AiStreamError AiStreamError::from_http(uint16_t status, std::string_view status_text,
                                       std::string_view body, bool carried_key,
                                       std::string_view url) {
  bool rejected_key = status == 401 || status == 403 ||
                      unicode::lower(body).find("authorization header") != std::string::npos;
  if (rejected_key) {
    log::logger("ai")->warn(
        "AI provider rejected the request; classifying as a missing or invalid key");
    return carried_key ? refused_key() : missing_key();
  }
  std::string detail = provider_message(body);
  std::string message = detail.empty() ? fmt::format("HTTP Error {}", status_text)
                                       : fmt::format("HTTP Error {}: {}", status_text, detail);
  if (status == 404 && !url.empty()) {
    message += fmt::format(" (nothing answers at {}; check the endpoint URL in Settings)", url);
  }
  return {status == 429 ? AiErrorKind::RateLimited : AiErrorKind::Other, std::move(message)};
}

}  // namespace wren::ai
