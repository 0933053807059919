// What the AI client shares with its callers: the stream callback, its one failure record and
// the cancellation token of one request.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace wren::ai {

// Wire positions 1-4.
enum class AiErrorKind : uint8_t {
  MissingOrInvalidKey = 1,
  RateLimited,
  ProviderUnreachable,
  Other,
};

struct AiStreamError {
  AiErrorKind kind;
  std::string message;  // ready to show

  static AiStreamError missing_key() {
    return {AiErrorKind::MissingOrInvalidKey,
            "This provider requires an API key. Add one in Settings."};
  }
  // The request carried a key and the provider turned it away.
  static AiStreamError refused_key() {
    return {AiErrorKind::MissingOrInvalidKey,
            "The provider refused the API key. Check the key in Settings."};
  }
  // Classifies a refused request: 401, 403 or a body naming the authorization header is a
  // missing key, or a refused one when the request carried a key; 429 is rate limiting,
  // anything else "Other". A JSON body's own "message" stands for the body; a 404 names the
  // `url` tried, when given. The body must hold no credential (see credential_redaction.hpp).
  static AiStreamError from_http(uint16_t status, std::string_view status_text,
                                 std::string_view body, bool carried_key = false,
                                 std::string_view url = {});
  bool operator==(const AiStreamError&) const = default;
};

// The caller's receiver of one streamed answer; called from any thread.
class AiStreamCallback {
 public:
  virtual ~AiStreamCallback() = default;
  virtual void on_token(std::string token) = 0;
  virtual void on_document_edited(std::string new_text) = 0;
  virtual void on_complete() = 0;
  virtual void on_error(AiStreamError error) = 0;
};

// One request's view of its session's cancel flag and request generation.
struct StreamCancellation {
  std::shared_ptr<std::atomic<bool>> cancelled;
  std::shared_ptr<std::atomic<uint64_t>> generation;
  uint64_t request_generation = 0;

  // Set flag, or a newer request of the same session has started.
  bool is_cancelled() const {
    return cancelled->load() || generation->load() != request_generation;
  }
};

}  // namespace wren::ai
