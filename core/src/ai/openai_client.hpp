// The streaming chat client: one chat-completion request to an OpenAI-compatible provider,
// its server-sent events turned into on_token calls, then one on_complete or one on_error, or
// nothing more once the request is cancelled or superseded.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/mod.hpp"
#include "ai/sse.hpp"
#include "chat_history.hpp"
#include "http_client/roots.hpp"

namespace wren::ai::openai_client {

struct StreamLimits {
  // No complete event (or no response head) for this long ends the stream.
  std::chrono::milliseconds idle{15000};
  // The longest wait between two looks at the cancellation.
  std::chrono::milliseconds poll{200};
  size_t max_error_body = 1024 * 1024;
  size_t max_line = sse::default_max_line;
};

struct StreamOptions {
  StreamLimits limits;
  std::shared_ptr<const http_client::RootSet> roots;  // the built-in set when empty
};

// "No response from AI provider at {url} within {secs}s. Is it running?"
std::string idle_timeout_message(std::string_view url, uint64_t secs);

// A body that ended without its end marker; a connection that broke while the answer came.
std::string incomplete_answer_message(std::string_view url);
std::string connection_lost_message(std::string_view url);

// {"messages":[{"content":..,"role":..}],"model":..,"stream":true}, compact.
std::string request_body(const std::vector<chat_history::ChatMessage>& messages,
                         std::string_view model);

// Runs the request to its end on this thread. Answers the error already given to on_error,
// none after on_complete or a cancellation. A failing callback propagates out.
std::optional<AiStreamError> stream_chat_completion(
    std::vector<chat_history::ChatMessage> messages, std::string endpoint, std::string model,
    std::optional<std::string> api_key, std::shared_ptr<AiStreamCallback> callback,
    StreamCancellation cancellation, const StreamOptions& options = {});

}  // namespace wren::ai::openai_client
