// A real assistant stream from a provider on loopback, coming back through the registered
// callback table on the core's own thread.
#include <gtest/gtest.h>

#include <httplib.h>

#include "ai/mod.hpp"
#include "ffi/callback.hpp"
#include "ffi/handles.hpp"
#include "loopback_server.hpp"
#include "recording_stream.hpp"
#include "session.hpp"
#include "temp_dir.hpp"

namespace wrenfold_core {
namespace {

using namespace std::chrono_literals;
using testing::RecordingStream;

// A provider that streams three tokens and ends.
class ThreeTokenServer {
 public:
  ThreeTokenServer() {
    server_.server().Post("/v1/chat/completions", [](const httplib::Request&, httplib::Response& res) {
      std::string body;
      for (const char* token : {"one", "two", "three"}) {
        body += std::string("data: {\"choices\":[{\"delta\":{\"content\":\"") + token + "\"}}]}\n\n";
      }
      body += "data: [DONE]\n\n";
      res.set_content(body, "text/event-stream");
    });
    server_.start();
  }
  std::string url() const { return server_.url("/v1/chat/completions"); }

 private:
  wren::testing::LoopbackServer server_;
};

class AssistantStreamTest : public ::testing::Test {
 protected:
  void pointAssistantAt(const std::string& endpoint) {
    UserPreferences prefs = core->getPreferences();
    prefs.aiConfig.provider = "custom";
    prefs.aiConfig.endpoint = endpoint;
    core->savePreferences(prefs);
  }

  // Starts a stream on the session's core object the way its entry point does: the callback
  // enters the handle map and the core holds it by that handle alone.
  void startStream(DocumentSession& session, std::shared_ptr<RecordingStream> stream) {
    const uint64_t handle = detail::handleMapAiStreamCallback().insert(std::move(stream));
    auto receiver = wren::ffi::take_receiver<wren::session::DocumentSession>(session.cloneHandle());
    receiver->ask_assistant_stream({{wren::chat_history::Role::User, "hi"}}, false, std::nullopt,
                                   std::make_shared<wren::ffi::ForeignCallbackHandlerAiStreamCallback>(handle));
  }

  static bool waitForHandles(size_t count) {
    for (int i = 0; i < 250; ++i) {
      if (detail::handleMapAiStreamCallback().size() == count) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  wren::testing::TempDir appData;
  std::shared_ptr<WrenCore> core = std::make_shared<WrenCore>(appData.str());
};

TEST_F(AssistantStreamTest, TokensArriveInOrderOnTheCoreThreadThenOneCompletion) {
  ThreeTokenServer provider;
  pointAssistantAt(provider.url());
  auto session = core->newSession();
  auto stream = std::make_shared<RecordingStream>();
  const size_t before = detail::handleMapAiStreamCallback().size();
  startStream(*session, stream);
  ASSERT_TRUE(stream->waitForEnd());
  EXPECT_EQ(stream->calls(), (std::vector<std::string>{"token:one", "token:two", "token:three", "complete"}));
  const auto threads = stream->threads();
  EXPECT_NE(threads.front(), std::this_thread::get_id());
  for (const auto& thread : threads) EXPECT_EQ(thread, threads.front());
  EXPECT_TRUE(waitForHandles(before)) << "the core kept the callback's handle";
}

TEST_F(AssistantStreamTest, ReleasingTheSessionMidStreamEndsIt) {
  wren::testing::EndlessEventServer provider;
  pointAssistantAt(provider.url());
  auto session = core->newSession();
  auto stream = std::make_shared<RecordingStream>();
  const size_t before = detail::handleMapAiStreamCallback().size();
  startStream(*session, stream);
  ASSERT_TRUE(stream->waitForCalls(2));
  session.reset();
  EXPECT_TRUE(provider.wait_for_client_to_leave());
  EXPECT_TRUE(waitForHandles(before));
  const size_t seen = stream->calls().size();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(stream->calls().size(), seen);
}

}  // namespace
}  // namespace wrenfold_core
