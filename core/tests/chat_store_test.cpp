/*
 * Exercises the chat session store on real temporary folders. Each session is a JSON file named
 * after its id in a "chats" folder, which the manager creates when it is constructed. Saving,
 * loading and deleting go by file name, while listing reads whatever valid files the folder holds.
 * The last test reaches the same store through the core object.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "chat_history.hpp"
#include "error.hpp"
#include "lib.hpp"
#include "log.hpp"
#include "temp_dir.hpp"

namespace wren::chat_history {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// The fixed time 12345 is easy to tell from a real clock value, so a test can see whether saving
// replaced it.
ChatSession session(std::string id, std::string name, std::vector<ChatMessage> messages = {}) {
  return ChatSession{std::move(id), std::move(name), 12345, std::move(messages)};
}

// Returns the message of the GenericError that the call throws. A different WrenError kind, or no
// error at all, records a test failure and gives an empty string, so the comparison at the call
// site fails as well.
std::string generic_message(const std::function<void()>& call) {
  try {
    call();
  } catch (const WrenError& error) {
    EXPECT_TRUE(error.is<GenericError>()) << error.display();
    return error.is<GenericError>() ? error.as<GenericError>().message : "";
  }
  ADD_FAILURE() << "no failure";
  return {};
}

TEST(ChatStore, SavesLoadsAndDeletes) {
  TempDir dir;
  ChatSessionManager manager(dir.str());
  EXPECT_TRUE(fs::is_directory(dir.path() / "chats"));
  EXPECT_TRUE(manager.get_sessions().empty());

  // Taken before the save, this is the lower bound for the stored time; five seconds of slack
  // allow for a slow machine.
  auto before = static_cast<uint64_t>(std::time(nullptr));
  ChatSession chat = session("c1", "Trip", {{Role::User, "hi"}, {Role::Assistant, "h\u00e9llo"}});
  manager.save_session(chat);
  EXPECT_EQ(chat.updated_at, 12345u);  // the caller's copy is left alone
  ChatSession loaded = manager.load_session("c1");
  EXPECT_GE(loaded.updated_at, before);
  EXPECT_LE(loaded.updated_at, before + 5);
  // The store stamped its own time, so it is put back to 12345 and the equality below compares
  // everything else.
  loaded.updated_at = chat.updated_at;
  EXPECT_EQ(loaded, chat);

  manager.save_session(session("empty", "Nothing yet"));
  std::string text = testing::read_all((dir.path() / "chats" / "empty.json").string());
  // An empty list has to be written out, because a file without the field is refused when loaded.
  EXPECT_NE(text.find("\"messages\": []"), std::string::npos) << text;
  EXPECT_TRUE(manager.load_session("empty").messages.empty());

  manager.delete_session("c1");
  EXPECT_FALSE(fs::exists(dir.path() / "chats" / "c1.json"));
  manager.delete_session("c1");  // already gone: still fine
  EXPECT_EQ(generic_message([&] { manager.load_session("c1"); }),
            "No such file or directory (os error 2)");
}

TEST(ChatStore, ListingOrderAndSkippedFiles) {
  TempDir dir;
  ChatSessionManager manager(dir.str());
  // Writes the file directly instead of using save_session, which would replace the chosen time
  // with the current one.
  auto write = [&](const std::string& name, uint64_t updated_at, const std::string& id) {
    ChatSession chat = session(id, "name of " + id);
    chat.updated_at = updated_at;
    dir.write("chats/" + name, chat_session_to_json(chat));
  };
  write("old.json", 100, "old");
  write("new.json", 300, "new");
  write("middle.json", 200, "middle");
  write("renamed.json", 250, "inside");  // listed under the id it holds
  // These entries carry the time 900, so if one were listed by mistake it would come first. The
  // extension must be exactly ".json", and a file called just ".json" has no extension at all.
  write("upper.JSON", 900, "upper");
  write("noext", 900, "noext");
  write(".json", 900, "dot");
  fs::create_directories(dir.path() / "chats" / "folder.json");
  dir.write("chats/broken.json", "{\"id\": ");
  dir.write("chats/missing.json", R"({"id":"m","name":"n","messages":[]})");
  // Role names are case-sensitive in the file: "user" is an unknown variant, so listing skips the
  // file and loading reports it.
  dir.write("chats/lower.json",
            R"({"id":"l","name":"n","updated_at":1,"messages":[{"role":"user","content":"x"}]})");
  dir.write("chats/binary.json", "\xff\xfe");
  auto listed = manager.get_sessions();
  std::vector<std::string> ids;
  for (const auto& meta : listed) ids.push_back(meta.id);
  // Newest first: 300, 250, 200, 100.
  EXPECT_EQ(ids, (std::vector<std::string>{"new", "inside", "middle", "old"}));
  EXPECT_EQ(listed[0], (ChatSessionMeta{"new", "name of new", 300}));
  EXPECT_NE(generic_message([&] { manager.load_session("lower"); }).find("unknown variant"),
            std::string::npos);
  EXPECT_NE(generic_message([&] { manager.load_session("missing"); }).find("missing field"),
            std::string::npos);
  // "inside" is listed, but its file is looked for under its own name.
  EXPECT_EQ(generic_message([&] { manager.load_session("inside"); }),
            "No such file or directory (os error 2)");
}

// With equal times the sort must leave entries in the order the folder gives them. That order is
// unspecified, so the test reads it from the folder instead of assuming an alphabetical one.
TEST(ChatStore, EqualTimesKeepTheFolderOrder) {
  TempDir dir;
  ChatSessionManager manager(dir.str());
  for (const char* id : {"a", "b", "c", "d"}) {
    ChatSession chat = session(id, id);
    chat.updated_at = 500;
    dir.write(std::string("chats/") + id + ".json", chat_session_to_json(chat));
  }
  std::vector<std::string> folder_order, ids;
  for (const auto& entry : fs::directory_iterator(dir.path() / "chats")) {
    folder_order.push_back(entry.path().stem().string());
  }
  for (const auto& meta : manager.get_sessions()) ids.push_back(meta.id);
  EXPECT_EQ(ids, folder_order);
}

TEST(ChatStore, IdsThatAreNotPlainFileNamesAreRefusedBeforeAnyFileAccess) {
  TempDir dir;
  ChatSessionManager manager(dir.str());
  // This file sits one level above "chats", where the id "../outside" would lead if it were joined
  // to the path.
  dir.write("outside.json", chat_session_to_json(session("outside", "x")));
  // The last id needs an explicit length, since a plain literal would stop at the zero byte and
  // become the valid id "a".
  for (const std::string& id : {std::string(""), std::string("."), std::string(".."),
                                std::string("../outside"), std::string("a/b"),
                                std::string("/etc/passwd"), std::string("a\0b", 3)}) {
    std::string refusal = "Invalid chat session id: it must be a plain file name";
    EXPECT_EQ(generic_message([&] { manager.load_session(id); }), refusal);
    EXPECT_EQ(generic_message([&] { manager.save_session(session(id, "x")); }), refusal);
    EXPECT_EQ(generic_message([&] { manager.delete_session(id); }), refusal);
  }
  // Neither the file outside was deleted nor a new one left in "chats" by the refused saves.
  EXPECT_TRUE(fs::exists(dir.path() / "outside.json"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "chats"), fs::directory_iterator()), 0);
}

TEST(ChatStore, AFolderThatCannotBeMadeIsOnlyLogged) {
  TempDir blocked;
  blocked.write("data", "a file where the data folder should be");
  // The capture has to exist before the manager is constructed, because the warning is logged in
  // the constructor.
  log::Capture capture;
  ChatSessionManager unusable((blocked.path() / "data").string());
  bool warned = false;
  for (const auto& line : capture.lines()) {
    warned |= line.starts_with(
        "warning wrenfold_core::chat_history: Failed to create chats directory: ");
  }
  EXPECT_TRUE(warned);
  EXPECT_TRUE(unusable.get_sessions().empty());
  // Listing treats the absent folder as empty, but saving must report an error. Its wording is
  // left open.
  EXPECT_FALSE(generic_message([&] { unusable.save_session(session("s", "x")); }).empty());
}

TEST(ChatStore, TheCoreMakesItsStoreAtCreation) {
  TempDir dir;
  WrenCore core = WrenCore::with_services(dir.str(), {});
  EXPECT_TRUE(fs::is_directory(dir.path() / "chats"));
  core.save_chat_session(session("one", "First"));
  ASSERT_EQ(core.get_chat_sessions().size(), 1u);
  EXPECT_EQ(core.load_chat_session("one").name, "First");
  core.delete_chat_session("one");
  EXPECT_TRUE(core.get_chat_sessions().empty());
}

}  // namespace
}  // namespace wren::chat_history
