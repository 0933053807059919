// Saved chat sessions: the records, the pretty JSON form of their files in "chats", and the
// store that lists, loads, saves and deletes them.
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

// One JSON file per session, "<id>.json", directly in the data directory's "chats" folder. Holds
// nothing but the folder's path: every call works on the files.
class ChatSessionManager {
 public:
  // Creates the folder when it is missing; a failure is only logged (saves report their own).
  explicit ChatSessionManager(const std::string& data_dir);

  const std::string& chats_dir() const { return chats_dir_; }

  // Newest first; files that do not read as a session are left out. Never fails.
  std::vector<ChatSessionMeta> get_sessions() const;
  // The following throw WrenError (Generic) with the underlying failure's text, and refuse an id
  // that is no plain file-name component before touching any file.
  ChatSession load_session(const std::string& id) const;
  // Stores the session with the save time as its `updated_at`, replacing the file atomically.
  void save_session(const ChatSession& session) const;
  // Deleting a session that is not there succeeds.
  void delete_session(const std::string& id) const;

 private:
  std::string file_for(const std::string& id) const;

  std::string chats_dir_;
};

}  // namespace wren::chat_history
