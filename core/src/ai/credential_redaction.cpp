/*
 * Replaces each credential in turn, resuming the search behind the inserted mark so that a
 * credential occurring within the mark cannot loop forever.
 */
#include "ai/credential_redaction.hpp"

namespace wren::ai {

std::string redact_credentials(std::string text, const std::vector<std::string>& credentials) {
  for (const auto& credential : credentials) {
    if (credential.empty()) continue;
    for (size_t at = text.find(credential); at != std::string::npos;
         at = text.find(credential, at + redacted_mark.size())) {
      text.replace(at, credential.size(), redacted_mark);
    }
  }
  return text;
}

}  // namespace wren::ai
