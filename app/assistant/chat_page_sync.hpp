// What the chat web view's host sends to the chat page: the first update builds and loads the
// page; while it loads, only the newest update waits and becomes a patch once it has loaded; a
// message added, removed or moved, or another theme, rebuilds the page; any other change patches
// only the bubbles that changed, which is how a streaming reply grows token by token. One patch
// is on its way at a time: updates that come while the page runs it are sent together, as one
// patch of the newest texts, when it has run. Copy and Insert take the text the transcript
// shows. Free of GTK.
#pragma once

#include <jsc/jsc.h>

#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assistant/chat_message.hpp"
#include "wrenfold_core/wrenfold_core.hpp"

namespace wren::app {

struct ChatHostActions {
  // Markdown to sanitised HTML (the core's renderer).
  std::function<std::string(const std::string& markdown)> renderMarkdown;
  std::function<void(const std::string& html)> loadPage;
  // A patch; the host logs a failure and calls `finished` once the page has run it or failed to.
  std::function<void(const std::string& script, std::function<void()> finished)> evaluate;
  std::function<void(const std::string& text)> copyToClipboard;
  std::function<void(const std::string& text)> insertIntoDocument;
};

class ChatPageSync {
 public:
  ChatPageSync(ChatHostActions actions, std::string bridgeScript);

  void update(const std::vector<UIChatMessage>& messages, const wrenfold_core::ThemeTokens& tokens);
  void navigationFinished();
  // A body posted to "wrenChat".
  void receive(JSCValue* body);

  bool isLoaded() const { return isLoaded_; }

  static constexpr const char* kScrollToBottomScript =
      "if (window.wrenScrollToBottom) { window.wrenScrollToBottom(); }";

 private:
  struct Rendered {
    std::vector<wrenfold_core::ChatRenderMessage> list;
    std::map<std::string, std::string> rawText;  // what Copy and Insert use, by id
  };
  struct CachedRender {
    std::string content;
    wrenfold_core::ChatRenderMessage message;
    std::optional<std::string> raw;
  };

  Rendered render(const std::vector<UIChatMessage>& messages);
  void apply(Rendered rendered, const wrenfold_core::ThemeTokens& tokens);
  void load(const Rendered& rendered, const wrenfold_core::ThemeTokens& tokens);
  void patch(const std::vector<wrenfold_core::ChatRenderMessage>& now);
  void sendPatch(const std::vector<wrenfold_core::ChatRenderMessage>& now);
  void patchFinished(uint64_t pageGeneration);

  ChatHostActions actions_;
  std::string bridgeScript_;
  // Each message's render, kept while its content is unchanged: a token re-renders one message.
  std::map<std::string, CachedRender> renders_;
  std::vector<wrenfold_core::ChatRenderMessage> lastRendered_;
  std::map<std::string, std::string> rawText_;
  std::optional<wrenfold_core::ThemeTokens> lastTokens_;
  bool hasStartedLoad_ = false;
  bool isLoaded_ = false;
  std::optional<Rendered> pending_;
  std::optional<wrenfold_core::ThemeTokens> pendingTokens_;
  // The messages as the page has them once the patches sent so far have run.
  std::vector<wrenfold_core::ChatRenderMessage> sentRendered_;
  // Raised by every load, so the completion of a patch of an older page changes nothing.
  uint64_t pageGeneration_ = 0;
  bool isPatchOnItsWay_ = false;
  bool isPatchWaiting_ = false;
  // Tells a completion that comes after this object is gone to do nothing.
  std::shared_ptr<ChatPageSync*> self_ = std::make_shared<ChatPageSync*>(this);
};

}  // namespace wren::app
