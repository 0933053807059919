/*
 * Maps chat sessions to JSON and keeps one file per session in a chats folder. The enum and record
 * tables name the fields that are written and read, so a new struct field needs an entry there to
 * reach the file. Load, save and delete turn an id into a path through file_for before touching
 * the disk, and failures in reading, decoding or writing come out as a Generic error with the bare
 * text from own_text. The manager has no cache and no lock, so each call sees the folder as it is
 * at that moment.
 */
#include "chat_history.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "error.hpp"
#include "file_io.hpp"
#include "json/record.hpp"
#include "log.hpp"
#include "path_util.hpp"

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

namespace {

namespace fs = std::filesystem;

// The failure's own text, without the error's display prefix.
std::string own_text(const WrenError& error) {
  if (error.is<IoError>()) return error.as<IoError>().message;
  if (error.is<JsonError>()) return error.as<JsonError>().message;
  if (error.is<GenericError>()) return error.as<GenericError>().message;
  return error.display();
}

ChatSession read_session_file(const std::string& path) {
  std::string text = file_io::read_file(path);
  if (!path_util::is_valid_utf8(text)) throw WrenError::io("stream did not contain valid UTF-8");
  return chat_session_from_json(text);
}

uint64_t now_unix_seconds() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  return seconds > 0 ? static_cast<uint64_t>(seconds) : 0;  // a clock before 1970 counts as 0
}

}  // namespace

ChatSessionManager::ChatSessionManager(const std::string& data_dir)
    : chats_dir_((fs::path(data_dir) / chats_folder_name).native()) {
  std::error_code ec;
  // A failed check also reads as missing, so creation is still tried, and it overwrites ec with
  // its own outcome.
  if (fs::exists(chats_dir_, ec)) return;
  fs::create_directories(chats_dir_, ec);
  if (ec) {
    log::logger("chat_history")
        ->warn("Failed to create chats directory: {}", own_text(WrenError::io(ec)));
  }
}

std::vector<ChatSessionMeta> ChatSessionManager::get_sessions() const {
  std::vector<ChatSessionMeta> sessions;
  std::error_code ec;
  fs::directory_iterator entries(chats_dir_, ec);
  if (ec) return sessions;
  // increment(ec) reports a failure through ec where ++ would throw; the sessions gathered so far
  // are then still returned.
  for (auto entry = fs::begin(entries); entry != fs::end(entries); entry.increment(ec)) {
    if (ec) break;
    std::string path = entry->path().native();
    if (path_util::extension(path) != "json") continue;
    try {
      ChatSession session = read_session_file(path);
      // The id is the one stored in the JSON, not taken from the file's name.
      sessions.push_back({std::move(session.id), std::move(session.name), session.updated_at});
    } catch (const WrenError&) {
      // Not a session file; the list shows what reads.
    }
  }
  // Stable, so sessions saved in the same second keep the order the directory gave them.
  std::stable_sort(sessions.begin(), sessions.end(),
                   [](const auto& a, const auto& b) { return a.updated_at > b.updated_at; });
  return sessions;
}

ChatSession ChatSessionManager::load_session(const std::string& id) const {
  std::string path = file_for(id);
  try {
    return read_session_file(path);
  } catch (const WrenError& error) {
    throw WrenError::generic(own_text(error));
  }
}

void ChatSessionManager::save_session(const ChatSession& session) const {
  std::string path = file_for(session.id);
  // Stamped on a copy: the caller's session keeps its old updated_at.
  ChatSession stored = session;
  stored.updated_at = now_unix_seconds();
  try {
    file_io::write_atomic(path, chat_session_to_json(stored));
  } catch (const WrenError& error) {
    throw WrenError::generic(own_text(error));
  }
}

void ChatSessionManager::delete_session(const std::string& id) const {
  std::string path = file_for(id);
  std::error_code ec;
  fs::file_status status = fs::status(path, ec);
  if (ec || !fs::exists(status)) return;
  // remove returns false with ec clear when the file vanished after the status check; that still
  // counts as deleted.
  if (!fs::remove(path, ec) && ec) throw WrenError::generic(own_text(WrenError::io(ec)));
}

std::string ChatSessionManager::file_for(const std::string& id) const {
  // The length 2 keeps the NUL in the set, which would otherwise end the literal. "a/b" and ".."
  // are refused, while "a.b" gives "a.b.json" in the chats folder.
  bool plain = !id.empty() && id != "." && id != ".." &&
               id.find_first_of(std::string_view("/\0", 2)) == std::string::npos;
  if (!plain) {
    throw WrenError::generic("Invalid chat session id: it must be a plain file name");
  }
  return chats_dir_ + "/" + id + ".json";
}

}  // namespace wren::chat_history
