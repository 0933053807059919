#include "assistant/chat_message.hpp"

#include <glib.h>

#include <algorithm>
#include <cctype>

namespace wren::app {

std::string newMessageId() {
  gchar* uuid = g_uuid_string_random();
  std::string id(uuid);
  g_free(uuid);
  std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return id;
}

UIChatMessage makeChatMessage(wrenfold_core::Role role, std::string content) {
  return {newMessageId(), role, std::move(content)};
}

std::vector<wrenfold_core::ChatMessage> toCoreMessages(const std::vector<UIChatMessage>& messages) {
  std::vector<wrenfold_core::ChatMessage> out;
  out.reserve(messages.size());
  for (const auto& message : messages) out.push_back({message.role, message.content});
  return out;
}

std::vector<UIChatMessage> fromCoreMessages(const std::vector<wrenfold_core::ChatMessage>& messages) {
  std::vector<UIChatMessage> out;
  out.reserve(messages.size());
  for (const auto& message : messages) out.push_back(makeChatMessage(message.role, message.content));
  return out;
}

}  // namespace wren::app
