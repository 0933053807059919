// Saved chat sessions: the records and the pretty JSON form of their files in "chats".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wren::chat_history {

inline constexpr std::string_view chats_folder_name = "chats";

enum class Role { System, User, Assistant };

struct ChatMessage {
  Role role = Role::User;
  std::string content;

  friend bool operator==(const ChatMessage&, const ChatMessage&) = default;
};

struct ChatSession {
  std::string id;
  std::string name;
  uint64_t updated_at = 0;  // Unix seconds of the last save
  std::vector<ChatMessage> messages;

  friend bool operator==(const ChatSession&, const ChatSession&) = default;
};

struct ChatSessionMeta {
  std::string id;
  std::string name;
  uint64_t updated_at = 0;

  friend bool operator==(const ChatSessionMeta&, const ChatSessionMeta&) = default;
};

// The file form: pretty JSON, two-space indent, no line break at the end.
std::string chat_session_to_json(const ChatSession& session);
// Throws WrenError (JsonError) with the reader's message; no partial session is produced.
ChatSession chat_session_from_json(std::string_view text);

}  // namespace wren::chat_history
