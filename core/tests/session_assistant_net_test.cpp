/*
 * Runs chat and summary streams on real request threads against an endless loopback provider, so a
 * stream stops here only when the client side ends it. Each test starts a stream, waits until its
 * callback has heard something, and then starts a summary, cancels, or releases the session. An
 * ended stream is checked from both sides: the provider sees the client leave, and the callback
 * hears nothing more.
 */
#include <gtest/gtest.h>

#include <thread>

#include "assistant_fakes.hpp"
#include "lib.hpp"
#include "loopback_server.hpp"
#include "recording_callback.hpp"
#include "temp_dir.hpp"

namespace wren::session {
namespace {

using namespace std::chrono_literals;
using chat_history::Role;
using testing::RecordingCallback;

// The real request threads against a provider on loopback.
struct AssistantNetSession {
  testing::TempDir dir;
  testing::EndlessEventServer provider;
  std::shared_ptr<testing::SummaryHistory> history = std::make_shared<testing::SummaryHistory>();
  // The lambda runs while core is being built and reads dir and history, so both must be declared
  // above it. Only the history is replaced; the AI service stays the built-in one.
  WrenCore core = WrenCore::with_services(dir.str(), [this] {
    services::Services services = services::built_in(dir.str());
    services.history = history;
    return services;
  }());

  AssistantNetSession() {
    auto prefs = core.get_preferences();
    prefs.ai_config.provider = "custom";
    prefs.ai_config.endpoint = provider.url();
    core.save_preferences(prefs);
    // One changed file is enough for summarize_changes to send a request instead of answering by
    // itself.
    history->input = {"+line", 1, 1, 0, false};
  }

  // Waits a little and answers whether the callback heard nothing more meanwhile.
  static bool stays_quiet(const RecordingCallback& callback) {
    size_t before = callback.calls().size();
    std::this_thread::sleep_for(400ms);
    return callback.calls().size() == before;
  }
};

TEST(SessionStreams, ASummaryEndsARunningChatAndCancelEndsTheSummary) {
  AssistantNetSession f;
  auto chat = std::make_shared<RecordingCallback>();
  f.core.ask_assistant_stream({{Role::User, "hi"}}, false, std::nullopt, chat);
  ASSERT_TRUE(chat->wait_for_calls(2));
  EXPECT_NE(chat->threads()[0], std::this_thread::get_id());

  auto summary = std::make_shared<RecordingCallback>();
  f.core.summarize_changes("/ws", "abc", std::nullopt, std::nullopt, summary);
  ASSERT_TRUE(summary->wait_for_calls(2));
  EXPECT_TRUE(f.provider.wait_for_client_to_leave());
  EXPECT_TRUE(AssistantNetSession::stays_quiet(*chat));
  // Nothing but tokens may show up: a superseded chat gets neither "complete" nor an error.
  for (const auto& call : chat->calls()) EXPECT_EQ(call, "token:more");

  // Clears the chat's departure, so that the next wait is about the summary's connection.
  f.provider.forget_leaving();
  f.core.cancel_assistant_stream();
  EXPECT_TRUE(f.provider.wait_for_client_to_leave());
  EXPECT_TRUE(AssistantNetSession::stays_quiet(*summary));
  for (const auto& call : summary->calls()) EXPECT_EQ(call, "token:more");
}

TEST(SessionStreams, ARefusalLeavesTheRunningChatAlone) {
  AssistantNetSession f;
  auto chat = std::make_shared<RecordingCallback>();
  f.core.ask_assistant_stream({}, false, std::nullopt, chat);
  ASSERT_TRUE(chat->wait_for_calls(1));
  // With no changed files the summary is answered on the calling thread and no request starts, so
  // nothing supersedes the chat.
  f.history->input.files_changed = 0;
  auto nothing = std::make_shared<RecordingCallback>();
  f.core.summarize_changes("/ws", "abc", "abc", std::nullopt, nothing);
  EXPECT_EQ(nothing->calls(), (std::vector<std::string>{"token:No changes.", "complete"}));
  EXPECT_EQ(nothing->threads()[0], std::this_thread::get_id());
  // Counting on from what has already arrived shows that the chat still streams after the refusal.
  size_t seen = chat->calls().size();
  EXPECT_TRUE(chat->wait_for_calls(seen + 3));
  f.core.cancel_assistant_stream();
}

TEST(SessionStreams, ReleasingASessionEndsItsStream) {
  AssistantNetSession f;
  auto window = f.core.new_session();
  auto chat = std::make_shared<RecordingCallback>();
  window->ask_assistant_stream({}, false, std::nullopt, chat);
  ASSERT_TRUE(chat->wait_for_calls(1));
  // The core outlives this reset, so it is the session's release, not the core's teardown, that
  // ends the stream.
  window.reset();
  EXPECT_TRUE(f.provider.wait_for_client_to_leave());
  EXPECT_TRUE(AssistantNetSession::stays_quiet(*chat));
  for (const auto& call : chat->calls()) EXPECT_EQ(call, "token:more");
}

}  // namespace
}  // namespace wren::session
