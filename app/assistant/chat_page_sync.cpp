/*
 * Turns the conversation into what the chat page shows, by a full load or by patches. An update is
 * rendered first, with unchanged messages taken from a cache, then compared with the last applied
 * one to choose between the two. While a page loads the result waits, and navigationFinished
 * applies it; while a patch runs, patchFinished sends what has changed since. The host must
 * therefore report both, or the updates waiting on them stay unsent. Messages from the page come
 * back through receive.
 */
#include "assistant/chat_page_sync.hpp"

#include "pages/page_message.hpp"
#include "support/logger.hpp"

namespace wren::app {

namespace core = wrenfold_core;

ChatPageSync::ChatPageSync(ChatHostActions actions, std::string bridgeScript)
    : actions_(std::move(actions)), bridgeScript_(std::move(bridgeScript)) {}

ChatPageSync::Rendered ChatPageSync::render(const std::vector<UIChatMessage>& messages) {
  Rendered rendered;
  std::map<std::string, CachedRender> kept;
  for (const auto& message : messages) {
    auto cached = renders_.find(message.id);
    if (cached == renders_.end() || cached->second.content != message.content ||
        cached->second.message.role != message.role) {
      CachedRender fresh{message.content, {message.id, message.role, "", false}, std::nullopt};
      // A reply still empty shows the typing dots and no actions.
      if (message.role != core::Role::assistant || !message.content.empty()) {
        const bool assistant = message.role == core::Role::assistant;
        std::string text = assistant ? core::displayTextForAssistantMessage(message.content) : message.content;
        fresh.message.bodyHtml = actions_.renderMarkdown(text);
        fresh.message.canInsert = assistant;
        fresh.raw = std::move(text);
      }
      cached = renders_.insert_or_assign(message.id, std::move(fresh)).first;
    }
    rendered.list.push_back(cached->second.message);
    if (cached->second.raw) rendered.rawText[message.id] = *cached->second.raw;
    kept.insert(*cached);
  }
  // Holds only the messages of this call, so the renders of removed ones are dropped.
  renders_ = std::move(kept);
  return rendered;
}

void ChatPageSync::update(const std::vector<UIChatMessage>& messages, const core::ThemeTokens& tokens) {
  apply(render(messages), tokens);
}

void ChatPageSync::apply(Rendered rendered, const core::ThemeTokens& tokens) {
  if (hasStartedLoad_ && !isLoaded_) {
    // Only the newest waits; Copy and Insert keep the texts of the page being loaded.
    pending_ = std::move(rendered);
    pendingTokens_ = tokens;
    return;
  }
  const auto sameIds = [&] {
    if (rendered.list.size() != lastRendered_.size()) return false;
    for (size_t i = 0; i < rendered.list.size(); ++i) {
      if (rendered.list[i].id != lastRendered_[i].id) return false;
    }
    return true;
  };
  if (!hasStartedLoad_ || lastTokens_ != tokens || !sameIds()) {
    load(rendered, tokens);
  } else {
    patch(rendered.list);
  }
  // Stored last: sameIds compares with the previous list, and moving from `rendered` earlier would
  // leave load or patch an empty one.
  lastRendered_ = std::move(rendered.list);
  rawText_ = std::move(rendered.rawText);
  lastTokens_ = tokens;
}

void ChatPageSync::load(const Rendered& rendered, const core::ThemeTokens& tokens) {
  hasStartedLoad_ = true;
  isLoaded_ = false;
  ++pageGeneration_;
  // The old page's completion will be ignored, so a flag left set here would hold back the patches
  // to the new page.
  isPatchOnItsWay_ = false;
  isPatchWaiting_ = false;
  sentRendered_ = rendered.list;
  actions_.loadPage(core::buildChatHtml({rendered.list, tokens, "", bridgeScript_, false}));
}

void ChatPageSync::patch(const std::vector<core::ChatRenderMessage>& now) {
  if (isPatchOnItsWay_) {
    isPatchWaiting_ = true;
    return;
  }
  sendPatch(now);
}

void ChatPageSync::sendPatch(const std::vector<core::ChatRenderMessage>& now) {
  std::string script;
  for (size_t i = 0; i < now.size(); ++i) {
    // Both lists hold the same ids in the same order, since a change of ids goes through load, so
    // one index fits both.
    if (now[i] == sentRendered_[i]) continue;
    if (!script.empty()) script += '\n';
    script += core::buildChatUpdateMessageJs(now[i]);
  }
  sentRendered_ = now;
  isPatchOnItsWay_ = true;
  std::weak_ptr<ChatPageSync*> alive = self_;
  // With no bubble to change the page is still scrolled, and that script too counts as the patch
  // on its way.
  actions_.evaluate(script.empty() ? kScrollToBottomScript : script, [alive, generation = pageGeneration_] {
    if (auto self = alive.lock()) (*self)->patchFinished(generation);
  });
}

void ChatPageSync::patchFinished(uint64_t pageGeneration) {
  if (pageGeneration != pageGeneration_ || !isPatchOnItsWay_) return;
  isPatchOnItsWay_ = false;
  if (!isPatchWaiting_) return;
  isPatchWaiting_ = false;
  // Takes the newest applied list, so three updates during one patch cost one more patch, not
  // three.
  sendPatch(lastRendered_);
}

void ChatPageSync::navigationFinished() {
  isLoaded_ = true;
  if (!pending_ || !pendingTokens_) return;
  Rendered waiting = std::move(*pending_);
  core::ThemeTokens tokens = std::move(*pendingTokens_);
  pending_.reset();
  pendingTokens_.reset();
  apply(std::move(waiting), tokens);
}

void ChatPageSync::receive(JSCValue* body) {
  const std::optional<std::string> type = stringField(body, "type");
  if (!type) return;
  if (*type == "log") {
    if (auto text = stringField(body, "text")) Log::chat.error("chat shell: " + *text);
    return;
  }
  const bool copy = *type == "copyMessage";
  if (!copy && *type != "insertMessage") return;
  const std::optional<std::string> id = stringField(body, "id");
  if (!id) return;
  const auto raw = rawText_.find(*id);
  // Covers ids no longer shown and replies still empty, which have no text to use.
  if (raw == rawText_.end()) return;
  if (copy) {
    actions_.copyToClipboard(raw->second);
  } else {
    actions_.insertIntoDocument(raw->second);
  }
}

}  // namespace wren::app
