// The assistant calls through the C header: saved chats, and assistant streams and change
// summaries reporting through the front end's registered callback table.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>

#include "assistant_prompts.hpp"
#include "ffi_core_fixture.hpp"
#include "file_io.hpp"
#include "git_fixture.hpp"

namespace wren::testing {
namespace {

namespace fs = std::filesystem;

// What the front end's callback objects were told, and how often each was freed.
struct AssistantFrontEnd {
  // Guards calls and frees, since the core may call back from a thread of its own.
  std::mutex mutex;
  std::vector<std::string> calls;
  std::map<uint64_t, int> frees;

  // The callbacks in the table are plain functions with no pointer to a test object, so they find
  // their record through this single instance, which lives across tests.
  static AssistantFrontEnd& the() {
    static AssistantFrontEnd instance;
    return instance;
  }
  static void record(std::string call) {
    std::lock_guard lock(the().mutex);
    the().calls.push_back(std::move(call));
  }
  static void free(uint64_t handle) {
    std::lock_guard lock(the().mutex);
    ++the().frees[handle];
  }
  // A clone has the number of its original, so the release of either is counted under the same key
  // in frees.
  static uint64_t clone(uint64_t handle) { return handle; }
  static void on_token(uint64_t, CoreBuffer token, void*, CallStatus*) { record("token " + take_bytes(token)); }
  static void on_document_edited(uint64_t, CoreBuffer text, void*, CallStatus*) {
    record("edited " + take_bytes(text));
  }
  static void on_complete(uint64_t, void*, CallStatus*) { record("complete"); }
  // The error arrives in the wire encoding, not as text, so it is kept as hex and compared with
  // missing_key() or by its leading bytes.
  static void on_error(uint64_t, CoreBuffer error, void*, CallStatus*) { record("error " + hex(take_bytes(error))); }

  // The order is that of the struct's members. on_token, on_document_edited and on_error share one
  // signature, so swapping them here would compile and record calls under the wrong names. The
  // core is given the table's address, so the table has to outlive the test that registers it.
  static constexpr AiStreamCallbackVTable table{free, clone, on_token, on_document_edited, on_complete, on_error};
};

class FfiAssistantTest : public FfiCoreTest {
 protected:
  // The base fixture goes first. The record is shared by the whole process, so it is emptied here;
  // otherwise the exact lists compared below would include calls of an earlier test.
  void SetUp() override {
    FfiCoreTest::SetUp();
    wrenfold_core_fn_init_callback_vtable_aistreamcallback(&AssistantFrontEnd::table);
    std::lock_guard lock(AssistantFrontEnd::the().mutex);
    AssistantFrontEnd::the().calls.clear();
    AssistantFrontEnd::the().frees.clear();
  }
  std::vector<std::string> calls() {
    std::lock_guard lock(AssistantFrontEnd::the().mutex);
    return AssistantFrontEnd::the().calls;
  }
  int frees(uint64_t handle) {
    std::lock_guard lock(AssistantFrontEnd::the().mutex);
    return AssistantFrontEnd::the().frees[handle];
  }
  static CoreBuffer messages(const std::vector<chat_history::ChatMessage>& list) {
    return lowered(list, [](ffi::Writer& w, const std::vector<chat_history::ChatMessage>& v) {
      ffi::write_sequence(w, v, ffi::codec::write_ChatMessage);
    });
  }
  // Chooses a provider that cannot be asked without a key.
  void require_a_key() {
    // The first preset that needs a key supplies both provider and endpoint, and saving is what
    // lets the later calls through the C header see the choice.
    auto prefs = facade().get_preferences();
    for (const auto& preset : facade().ai_provider_presets()) {
      if (!preset.requires_api_key) continue;
      prefs.ai_config.provider = preset.provider;
      prefs.ai_config.endpoint = preset.endpoint;
      break;
    }
    facade().save_preferences(prefs);
  }
  // Built with the same prefix and hex form as on_error, so that it can be compared with a
  // recorded call directly.
  static std::string missing_key() {
    return "error " + hex(wire(ai::AiStreamError::missing_key(), ffi::codec::write_AiStreamError));
  }
};

TEST_F(FfiAssistantTest, ChatSessionsAreSavedListedLoadedAndDeleted) {
  const chat_history::ChatSession chat{"chat-1", "Ideas", 1700000000,
                                       {{chat_history::Role::User, "hi"}, {chat_history::Role::Assistant, "hello"}}};
  wrenfold_core_fn_method_wrencore_save_chat_session(core(), lowered(chat, ffi::codec::write_ChatSession), &status_);
  expect_ok();

  const auto listed = facade().get_chat_sessions();
  ASSERT_EQ(listed.size(), 1u);
  // The bytes from the C call are compared with the facade's own list put through the matching
  // codec, so both the content and the encoding are checked.
  EXPECT_EQ(ok(wrenfold_core_fn_method_wrencore_get_chat_sessions(core(), &status_)),
            wire(listed, [](ffi::Writer& w, const std::vector<chat_history::ChatSessionMeta>& v) {
              ffi::write_sequence(w, v, ffi::codec::write_ChatSessionMeta);
            }));
  auto saved = chat;
  saved.updated_at = listed[0].updated_at;  // a save stamps its own time
  EXPECT_EQ(ok(wrenfold_core_fn_method_wrencore_load_chat_session(core(), buffer_of("chat-1"), &status_)),
            wire(saved, ffi::codec::write_ChatSession));

  wrenfold_core_fn_method_wrencore_delete_chat_session(core(), buffer_of("chat-1"), &status_);
  expect_ok();
  wrenfold_core_fn_method_wrencore_load_chat_session(core(), buffer_of("chat-1"), &status_);
  // Just the first four bytes, the number of the error case, are compared; the text after it is
  // left open.
  EXPECT_EQ(hex(declared_error().substr(0, 4)), "00 00 00 03");

  auto escaping = chat;
  escaping.id = "../outside";
  wrenfold_core_fn_method_wrencore_save_chat_session(core(), lowered(escaping, ffi::codec::write_ChatSession),
                                                     &status_);
  EXPECT_EQ(declared_error(), generic_error("Invalid chat session id: it must be a plain file name"));
  // The error alone does not show that nothing was written; this looks where the .. could have
  // led.
  EXPECT_FALSE(fs::exists(data_.path() / "outside.json"));
}

TEST_F(FfiAssistantTest, AStreamWithoutTheNeededKeyTellsTheCallback) {
  require_a_key();
  // A missing key is no failure of the call itself: the status stays ok and the callback gets the
  // error. The checks do not wait, so they rely on the callback being told and freed before the
  // call returns.
  wrenfold_core_fn_method_wrencore_ask_assistant_stream(core(), messages({{chat_history::Role::User, "hi"}}), 0,
                                                        lowered_optional(std::nullopt), 7, &status_);
  expect_ok();
  EXPECT_EQ(calls(), std::vector<std::string>{missing_key()});
  EXPECT_EQ(frees(7), 1);

  uint64_t session = wrenfold_core_fn_method_wrencore_new_session(core(), &status_);
  // The method is handed a clone of the session handle; the test's own handle is freed separately
  // below.
  wrenfold_core_fn_method_documentsession_ask_assistant_stream(
      wrenfold_core_fn_clone_documentsession(session, &status_), messages({}), 1, lowered_optional(" "), 8, &status_);
  expect_ok();
  EXPECT_EQ(calls(), (std::vector<std::string>{missing_key(), missing_key()}));
  EXPECT_EQ(frees(8), 1);
  wrenfold_core_fn_free_documentsession(session, &status_);

  // Messages that do not read: nothing is started and the callback object is still released.
  wrenfold_core_fn_method_wrencore_ask_assistant_stream(core(), buffer_of("junk"), 0, lowered_optional(std::nullopt),
                                                        9, &status_);
  EXPECT_EQ(status_.code, 2);
  EXPECT_EQ(take_error(status_).rfind("Failed to convert arg 'messages':\n", 0), 0u);
  EXPECT_EQ(frees(9), 1);
  // Still the two earlier calls: this failure is reported through the status, not through
  // on_error.
  EXPECT_EQ(calls().size(), 2u);
}

TEST_F(FfiAssistantTest, ChangeSummariesReportThroughTheCallback) {
  set_global_git_config("");
  TempDir work;
  // canonical resolves symbolic links in the temporary path, so the root passed to the core has no
  // second spelling.
  const std::string root = (fs::canonical(work.path()) / "ws").string();
  fs::create_directories(root);
  const std::string note = root + "/a.md";
  file_io::write_in_place(note, "");
  wrenfold_core_fn_method_wrencore_open_file(core(), buffer_of(note), &status_);
  wrenfold_core_fn_method_wrencore_set_content(core(), buffer_of("text\n"), &status_);
  wrenfold_core_fn_method_wrencore_save_file(core(), &status_);
  expect_ok();
  // Saving the note has produced a commit. at() throws if the history is empty, so the test fails
  // there rather than reading past the end.
  const std::string commit = facade().get_workspace_history(root).commits.at(0).hash;

  // Between a version and itself nothing changed, which is said without asking the provider.
  wrenfold_core_fn_method_wrencore_summarize_changes(core(), buffer_of(root), buffer_of(commit),
                                                     lowered_optional(commit), lowered_optional(std::nullopt), 21,
                                                     &status_);
  expect_ok();
  const std::vector<std::string> unchanged{"token " + std::string(assistant_prompts::no_changes), "complete"};
  EXPECT_EQ(calls(), unchanged);
  EXPECT_EQ(frees(21), 1);

  // A version the history does not hold is an error of the summary, told to the callback.
  uint64_t session = wrenfold_core_fn_method_wrencore_new_session(core(), &status_);
  wrenfold_core_fn_method_documentsession_summarize_changes(
      wrenfold_core_fn_clone_documentsession(session, &status_), buffer_of(root), buffer_of("0000000"),
      lowered_optional(std::nullopt), lowered_optional(std::nullopt), 22, &status_);
  expect_ok();
  // A fatal check, because calls()[2] below would be out of range with fewer entries.
  ASSERT_EQ(calls().size(), 3u);
  EXPECT_EQ(calls()[2].rfind("error 00 00 00 04", 0), 0u) << calls()[2];  // Other, with the reason
  EXPECT_EQ(frees(22), 1);
  wrenfold_core_fn_free_documentsession(session, &status_);
  expect_ok();
}

}  // namespace
}  // namespace wren::testing
