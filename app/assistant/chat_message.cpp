/*
 * Makes the messages a window shows and converts them to and from the core's form, passing on only
 * role and content. Saving keeps the text whole while a request drops failure notes, so the two
 * conversions are not interchangeable.
 */
#include "assistant/chat_message.hpp"

#include "support/random_uuid.hpp"

namespace wren::app {

std::string newMessageId() { return randomUuid(); }

UIChatMessage makeChatMessage(wrenfold_core::Role role, std::string content) {
  return {newMessageId(), role, std::move(content)};
}

std::vector<wrenfold_core::ChatMessage> toCoreMessages(const std::vector<UIChatMessage>& messages) {
  std::vector<wrenfold_core::ChatMessage> out;
  out.reserve(messages.size());
  for (const auto& message : messages) out.push_back({message.role, message.content});
  return out;
}

std::vector<wrenfold_core::ChatMessage> toRequestMessages(const std::vector<UIChatMessage>& messages) {
  std::vector<wrenfold_core::ChatMessage> out;
  out.reserve(messages.size());
  for (const auto& message : messages) {
    std::string content = message.content;
    // Without the lead, find gives npos and substr keeps the whole text. "Half" followed by the
    // lead and "timeout" becomes "Half"; a reply that begins with the lead becomes empty and is
    // skipped next.
    if (message.role == wrenfold_core::Role::assistant) content = content.substr(0, content.find(kErrorLead));
    if (message.role == wrenfold_core::Role::assistant && content.empty()) continue;
    out.push_back({message.role, std::move(content)});
  }
  return out;
}

std::vector<UIChatMessage> fromCoreMessages(const std::vector<wrenfold_core::ChatMessage>& messages) {
  std::vector<UIChatMessage> out;
  out.reserve(messages.size());
  for (const auto& message : messages) out.push_back(makeChatMessage(message.role, message.content));
  return out;
}

}  // namespace wren::app
