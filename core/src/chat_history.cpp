#include "chat_history.hpp"

#include "json/record.hpp"

WREN_JSON_ENUM(wren::chat_history::Role, "Role", "System", "User", "Assistant");
WREN_JSON_RECORD(wren::chat_history::ChatMessage, "ChatMessage", field("role", &T::role),
                 field("content", &T::content));
WREN_JSON_RECORD(wren::chat_history::ChatSession, "ChatSession", field("id", &T::id),
                 field("name", &T::name), field("updated_at", &T::updated_at),
                 field("messages", &T::messages));

namespace wren::chat_history {

std::string chat_session_to_json(const ChatSession& session) {
  return json::encode(session, json::Style::Pretty);
}

ChatSession chat_session_from_json(std::string_view text) { return json::decode<ChatSession>(text); }

}  // namespace wren::chat_history
