/*
 * Sends one chat request and streams the answer to a callback, blocking its caller until the
 * answer ends, fails or is cancelled. stream_chat_completion checks the key and builds the body,
 * then a Stream object drives the transfer: its sinks store what arrives, and its waiting loops
 * poll, read that store and decide the way out. Completion and failure each notify the callback
 * once, and a failure is also returned; cancellation is silent. A known key is blanked out of
 * provider and transport texts before they are logged or handed on.
 */
#include "ai/openai_client.hpp"

#include <fmt/format.h>

#include <deque>

#include "ai/credential_redaction.hpp"
#include "error.hpp"
#include "http_client/reason_phrase.hpp"
#include "http_client/request.hpp"
#include "http_client/transfer_loop.hpp"
#include "json/value.hpp"
#include "log.hpp"
#include "path_util.hpp"

namespace wren::ai::openai_client {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

std::shared_ptr<spdlog::logger> client_log() { return log::logger("ai::openai_client"); }

std::string_view role_word(chat_history::Role role) {
  switch (role) {
    case chat_history::Role::System:
      return "system";
    case chat_history::Role::User:
      return "user";
    case chat_history::Role::Assistant:
      return "assistant";
  }
  return "user";
}

// The text of choices[0].delta.content, when the event carries one.
std::optional<std::string> delta_content(const std::string& data) {
  json::Value value;
  try {
    value = json::Value::parse(data);
  } catch (const WrenError&) {
    return std::nullopt;
  }
  const json::Value* choices = value.find("choices");
  const auto* list = choices ? choices->get_if<json::Value::Array>() : nullptr;
  if (!list || list->empty()) return std::nullopt;
  const json::Value* delta = list->front().find("delta");
  const json::Value* content = delta ? delta->find("content") : nullptr;
  const auto* text = content ? content->get_if<json::Value::String>() : nullptr;
  if (!text) return std::nullopt;
  return std::string(*text);
}

// How long one poll may wait: the time left of limit, but at most poll, so that a cancel is
// noticed soon. With a limit of 1000 ms, 990 ms gone and a poll of 50 ms it gives 10 ms; past the
// limit it gives 0. poll must not be negative, since std::clamp needs ordered bounds.
milliseconds remaining(Clock::time_point since, milliseconds limit, milliseconds poll) {
  auto left = limit - std::chrono::duration_cast<milliseconds>(Clock::now() - since);
  return std::clamp(left, milliseconds(0), poll);
}

// One request's run: the transfer, what its body brought, and the way out it took.
class Stream {
 public:
  Stream(std::string endpoint, std::vector<std::string> credentials,
         std::shared_ptr<AiStreamCallback> callback, StreamCancellation cancellation,
         const StreamOptions& options)
      : endpoint_(std::move(endpoint)),
        credentials_(std::move(credentials)),
        quoted_endpoint_(http_client::redacted_url(endpoint_)),
        callback_(std::move(callback)),
        cancellation_(std::move(cancellation)),
        limits_(options.limits),
        roots_(options.roots),
        decoder_(options.limits.max_line) {}

  std::optional<AiStreamError> run(std::vector<http_client::Header> headers, std::string body) {
    std::unique_ptr<http_client::TransferLoop> loop;
    std::unique_ptr<http_client::Transfer> transfer;
    try {
      loop = std::make_unique<http_client::TransferLoop>();
      transfer = std::make_unique<http_client::Transfer>(request(std::move(headers), std::move(body)),
                                                         sinks());
      loop->add(*transfer);
    } catch (const std::exception& error) {
      // Setup errors are turned into a reported failure here, so the callback hears of them like
      // any other.
      return fail({AiErrorKind::Other, fmt::format("HTTP client error: {}", error.what())});
    }
    // Off the loop before either goes, which closes the connection.
    struct Detach {
      http_client::TransferLoop& loop;
      http_client::Transfer& transfer;
      ~Detach() { loop.remove(transfer); }
    } detach{*loop, *transfer};
    loop_ = loop.get();
    transfer_ = transfer.get();
    return await_head();
  }

 private:
  http_client::Request request(std::vector<http_client::Header> headers, std::string body) {
    http_client::Request request;
    request.method = "POST";
    request.url = endpoint_;
    request.headers = std::move(headers);
    request.body = std::move(body);
    request.roots = roots_;
    return request;
  }

  http_client::TransferSinks sinks() {
    http_client::TransferSinks sinks;
    sinks.on_head = [this](int status) { status_ = status; };
    // Answers whether more bytes are wanted. It only stores what came; the callback is called from
    // the waiting loops instead.
    sinks.on_body = [this](std::string_view bytes) {
      last_bytes_ = Clock::now();
      if (status_ < 200 || status_ > 299) {
        // error_body_ never grows past the cap, so the subtraction cannot wrap. With a cap of 100
        // and 90 bytes held, a chunk of 30 adds 10 and the answer is false.
        size_t room = limits_.max_error_body - error_body_.size();
        error_body_.append(bytes.substr(0, room));
        return error_body_.size() < limits_.max_error_body;
      }
      std::vector<std::string> fresh;
      decode_failure_ = decoder_.feed(bytes, fresh);
      // Events are queued even when the same chunk also broke the decoder, so the tokens in front
      // of the fault still reach the caller.
      for (auto& event : fresh) events_.push_back(std::move(event));
      return !decode_failure_;
    };
    return sinks;
  }

  std::optional<AiStreamError> await_head() {
    auto started = Clock::now();
    while (!transfer_->head_received()) {
      // A transfer that is over without a head never got an answer, so this is tested before
      // cancellation and silence.
      if (transfer_->done()) return send_failure();
      if (cancellation_.is_cancelled()) return cancelled();
      if (Clock::now() - started >= limits_.idle) return idle_failure();
      loop_->poll(remaining(started, limits_.idle, limits_.poll));
    }
    if (status_ < 200 || status_ > 299) return refused();
    return stream_events();
  }

  std::optional<AiStreamError> send_failure() {
    const auto& failure = transfer_->failure();
    // Only a failed connection suggests that the provider is not running; other send failures keep
    // their own description.
    if (failure && failure->kind == http_client::FailureKind::Connect) {
      std::string message = fmt::format("Could not reach the AI provider at {}. Is it running?", quoted_endpoint_);
      if (failure->untrusted_certificate) message += " (The server's certificate is not trusted.)";
      return fail({AiErrorKind::ProviderUnreachable, std::move(message)});
    }
    return fail({AiErrorKind::Other,
                 failure ? failure->description
                         : fmt::format("error sending request for url ({})", quoted_endpoint_)});
  }

  // The answer refused the request: its body says why. A body that stalls is silence like any
  // other; one past the cap is judged by its first part.
  std::optional<AiStreamError> refused() {
    // Silence is timed afresh from here and again from each chunk, so a slow body that keeps
    // arriving is not cut off.
    last_bytes_ = Clock::now();
    while (!transfer_->done() && error_body_.size() < limits_.max_error_body) {
      if (Clock::now() - last_bytes_ >= limits_.idle) return idle_failure();
      loop_->poll(remaining(last_bytes_, limits_.idle, limits_.poll));
    }
    // Invalid bytes are replaced first, as the cap may have cut a character in half. The key is
    // blanked before from_http, which requires a body without credentials.
    std::string body = redact_credentials(path_util::lossy_utf8(error_body_), credentials_);
    std::string status = http_client::status_text(status_);
    // Whether a key was sent decides between a message about a refused key and one about a missing
    // key.
    auto error = AiStreamError::from_http(static_cast<uint16_t>(status_), status, body,
                                          !credentials_.empty(), quoted_endpoint_);
    client_log()->error("AI stream error: HTTP Error {}: {}", status, body);
    callback_->on_error(error);
    return error;
  }

  std::optional<AiStreamError> stream_events() {
    auto last_event = Clock::now();
    for (;;) {
      // Queued events are handed out before any failure or end of transfer is looked at, so text
      // that arrived is not lost. Cancellation is tested before each one, which stops a long queue
      // part way.
      while (!events_.empty()) {
        if (cancellation_.is_cancelled()) return cancelled();
        std::string data = std::move(events_.front());
        events_.pop_front();
        // The idle clock restarts on whole events, not on bytes: a connection that sends data
        // without completing an event still times out.
        last_event = Clock::now();
        // The end marker finishes the answer even if the connection stays open; leaving run then
        // detaches the transfer.
        if (data == "[DONE]") return completed();
        if (auto token = delta_content(data)) callback_->on_token(std::move(*token));
      }
      // Tested before done(), so a stream the decoder rejected is reported with that reason and
      // not as a lost connection.
      if (decode_failure_) return fail({AiErrorKind::Other, *decode_failure_});
      if (transfer_->done()) {
        if (const auto& failure = transfer_->failure()) {
          client_log()->error("AI stream transport failure: {}",
                              redact_credentials(failure->description, credentials_));
          return fail({AiErrorKind::ProviderUnreachable, connection_lost_message(quoted_endpoint_)});
        }
        // Gives the decoder a last chance to object to what it still holds before the general
        // message is used.
        if (auto failure = decoder_.finish()) return fail({AiErrorKind::Other, *failure});
        // A body that ends without the end marker was cut short: what came is not the answer.
        return fail({AiErrorKind::Other, incomplete_answer_message(quoted_endpoint_)});
      }
      if (cancellation_.is_cancelled()) return cancelled();
      if (Clock::now() - last_event >= limits_.idle) return idle_failure();
      loop_->poll(remaining(last_event, limits_.idle, limits_.poll));
    }
  }

  std::optional<AiStreamError> idle_failure() {
    // The cast drops fractions, so a limit of 1500 ms is reported as 1s.
    auto secs = std::chrono::duration_cast<std::chrono::seconds>(limits_.idle).count();
    return fail({AiErrorKind::ProviderUnreachable,
                 idle_timeout_message(quoted_endpoint_, static_cast<uint64_t>(secs))});
  }

  // The common exit for failures: blank the key, log, notify the callback, return the same error.
  // Callers must return its result at once, or the callback could be notified twice.
  std::optional<AiStreamError> fail(AiStreamError error) {
    error.message = redact_credentials(std::move(error.message), credentials_);
    client_log()->error("AI stream error: {}", error.message);
    callback_->on_error(error);
    return error;
  }

  std::optional<AiStreamError> completed() {
    client_log()->info("AI stream completed");
    callback_->on_complete();
    return std::nullopt;
  }

  // The callback is not told, and the result equals that of a completed stream, so only
  // on_complete tells the two apart.
  std::optional<AiStreamError> cancelled() {
    client_log()->info("AI stream cancelled");
    return std::nullopt;
  }

  std::string endpoint_;
  std::vector<std::string> credentials_;
  // The endpoint in the form used for messages; endpoint_ itself is only for the request.
  std::string quoted_endpoint_;
  std::shared_ptr<AiStreamCallback> callback_;
  StreamCancellation cancellation_;
  StreamLimits limits_;
  std::shared_ptr<const http_client::RootSet> roots_;

  // Borrowed from the unique pointers inside run, so both are valid only while it is active.
  http_client::TransferLoop* loop_ = nullptr;
  http_client::Transfer* transfer_ = nullptr;
  // Stays 0 until the head arrives, which the range tests treat as not successful.
  int status_ = 0;
  Clock::time_point last_bytes_ = Clock::now();
  std::string error_body_;
  sse::Decoder decoder_;
  std::deque<std::string> events_;
  std::optional<std::string> decode_failure_;
};

}  // namespace

std::string idle_timeout_message(std::string_view url, uint64_t secs) {
  return fmt::format("No response from AI provider at {} within {}s. Is it running?", url, secs);
}

std::string incomplete_answer_message(std::string_view url) {
  return fmt::format("The answer from the AI provider at {} ended before it was complete.", url);
}

std::string connection_lost_message(std::string_view url) {
  return fmt::format(
      "The connection to the AI provider at {} was lost before the answer was complete. Check "
      "the network and try again.",
      url);
}

// One user message "hi" for model "m" gives
// {"messages":[{"content":"hi","role":"user"}],"model":"m","stream":true}. The stream flag asks
// for the event stream that Stream decodes.
std::string request_body(const std::vector<chat_history::ChatMessage>& messages,
                         std::string_view model) {
  json::Writer writer;
  writer.begin_object();
  writer.key("messages");
  writer.begin_array();
  for (const auto& message : messages) {
    writer.begin_object();
    writer.key("content");
    writer.string(message.content);
    writer.key("role");
    writer.string(role_word(message.role));
    writer.end_object();
  }
  writer.end_array();
  writer.key("model");
  writer.string(model);
  writer.key("stream");
  writer.boolean(true);
  writer.end_object();
  return writer.take();
}

std::optional<AiStreamError> stream_chat_completion(
    std::vector<chat_history::ChatMessage> messages, std::string endpoint, std::string model,
    std::optional<std::string> api_key, std::shared_ptr<AiStreamCallback> callback,
    StreamCancellation cancellation, const StreamOptions& options) {
  // Taken before endpoint is moved into the Stream. The endpoint is used as given, with no path
  // added here.
  std::string quoted = http_client::redacted_url(endpoint);
  client_log()->info("AI stream: connecting to endpoint={}, model={}", quoted, model);

  std::vector<http_client::Header> headers = {{"Content-Type", "application/json"}};
  std::vector<std::string> credentials;
  if (api_key && !api_key->empty()) {
    std::string value = "Bearer " + *api_key;
    // A key with characters a header cannot hold, such as a line break, is refused before any
    // connection is made.
    if (!http_client::is_valid_header_value(value)) {
      AiStreamError error{AiErrorKind::MissingOrInvalidKey,
                          "Invalid API Key format: failed to parse header value"};
      callback->on_error(error);
      return error;
    }
    if (!http_client::may_carry_credentials(endpoint)) {
      AiStreamError error{AiErrorKind::Other,
                          fmt::format("The API key was not sent: {} uses plain http to another "
                                      "machine; use https or a server on this machine.",
                                      quoted)};
      client_log()->error("AI stream error: {}", error.message);
      callback->on_error(error);
      return error;
    }
    headers.push_back({"Authorization", std::move(value)});
    // Stored without the "Bearer " prefix, so the bare key is found wherever a provider quotes it.
    // An empty list tells refused() that no key was sent.
    credentials.push_back(*api_key);
  }
  std::string body = request_body(messages, model);
  Stream stream(std::move(endpoint), std::move(credentials), std::move(callback),
                std::move(cancellation), options);
  return stream.run(std::move(headers), std::move(body));
}

}  // namespace wren::ai::openai_client
