/*
 * Gathers streamed tokens into one reply and forwards each event to its closure; onComplete()
 * copies the reply under the lock, so its closure works on a separate string.
 */
#include "assistant/stream_handler.hpp"

namespace wren::app {

void StreamHandler::onToken(std::string token) {
  {
    std::lock_guard held(lock_);
    accumulatedText_ += token;
  }
  closures_.onToken(token);
}

void StreamHandler::onDocumentEdited(std::string newContent) { closures_.onDocumentEdited(newContent); }

void StreamHandler::onComplete() {
  std::string reply;
  {
    std::lock_guard held(lock_);
    reply = accumulatedText_;
  }
  closures_.onComplete(reply);
}

void StreamHandler::onError(wrenfold_core::AiStreamError error) { closures_.onError(error); }

}  // namespace wren::app
