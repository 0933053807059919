// A real assistant stream from a provider on loopback, started through the generated calls and
// coming back through the registered callback table on the core's own thread.
#include <gtest/gtest.h>

#include <httplib.h>

#include "loopback_server.hpp"
#include "recording_stream.hpp"
#include "temp_dir.hpp"

namespace wrenfold_core {
namespace {

using namespace std::chrono_literals;
using testing::RecordingStream;

// A provider that streams three tokens and ends.
class ThreeTokenServer {
 public:
  // The reply is one ready body of server-sent events. The blank line after each data line ends
  // that event, and the [DONE] event closes the stream.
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

// Each test gets its own core over its own temporary directory, so the endpoint one test saves is
// not seen by another.
class AssistantStreamTest : public ::testing::Test {
 protected:
  // Reads the preferences, changes two fields and saves them whole, which keeps the rest as it
  // was. It has to run before the question is asked.
  void pointAssistantAt(const std::string& endpoint) {
    UserPreferences prefs = core->getPreferences();
    prefs.aiConfig.provider = "custom";
    prefs.aiConfig.endpoint = endpoint;
    core->savePreferences(prefs);
  }

  static const std::vector<ChatMessage>& question() {
    static const std::vector<ChatMessage> messages{{Role::user, "hi"}};
    return messages;
  }

  // Polls for up to 5 seconds (250 rounds of 20 ms), because the core may drop the callback's
  // handle a moment after its last call. The map is not reached through the fixture's core, so a
  // handle left by an earlier test in the same process would count here too.
  static bool waitForEmptyHandleMap() {
    for (int i = 0; i < 250; ++i) {
      if (detail::handleMapAiStreamCallback().size() == 0) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  // The tokens in order on one thread of the core's, then one completion, then an empty handle
  // map: the core let the callback go.
  static void expectThreeTokensThenCompletion(const RecordingStream& stream) {
    EXPECT_EQ(stream.calls(), (std::vector<std::string>{"token:one", "token:two", "token:three", "complete"}));
    const auto threads = stream.threads();
    // A fatal assertion, since front() on an empty list is undefined; it leaves only this helper,
    // not the test.
    ASSERT_FALSE(threads.empty());
    EXPECT_NE(threads.front(), std::this_thread::get_id());
    for (const auto& thread : threads) EXPECT_EQ(thread, threads.front());
    EXPECT_TRUE(waitForEmptyHandleMap()) << "the core kept the callback's handle";
  }

  // Declared before the core, so it is destroyed after it and the directory outlives the core that
  // uses it.
  wren::testing::TempDir appData;
  std::shared_ptr<WrenCore> core = std::make_shared<WrenCore>(appData.str());
};

TEST_F(AssistantStreamTest, SessionStreamBringsTokensInOrderOnTheCoreThreadThenOneCompletion) {
  ThreeTokenServer provider;
  pointAssistantAt(provider.url());
  auto session = core->newSession();
  auto stream = std::make_shared<RecordingStream>();
  session->askAssistantStream(question(), false, std::nullopt, stream);
  // The callbacks arrive on another thread, so the test must wait for the end before it looks at
  // the recorded calls.
  ASSERT_TRUE(stream->waitForEnd());
  expectThreeTokensThenCompletion(*stream);
}

TEST_F(AssistantStreamTest, CoreStreamBringsTokensInOrderOnTheCoreThreadThenOneCompletion) {
  ThreeTokenServer provider;
  pointAssistantAt(provider.url());
  auto stream = std::make_shared<RecordingStream>();
  // The same stream asked of the core directly, without a session in between.
  core->askAssistantStream(question(), false, std::nullopt, stream);
  ASSERT_TRUE(stream->waitForEnd());
  expectThreeTokensThenCompletion(*stream);
}

TEST_F(AssistantStreamTest, ReleasingTheSessionMidStreamEndsIt) {
  // This provider never finishes by itself, so the stream can end only because the session is
  // released.
  wren::testing::EndlessEventServer provider;
  pointAssistantAt(provider.url());
  auto session = core->newSession();
  auto stream = std::make_shared<RecordingStream>();
  session->askAssistantStream(question(), false, std::nullopt, stream);
  // Two recorded calls prove that the stream is running before the session goes away.
  ASSERT_TRUE(stream->waitForCalls(2));
  session.reset();
  EXPECT_TRUE(provider.wait_for_client_to_leave());
  EXPECT_TRUE(waitForEmptyHandleMap()) << "the core kept the callback's handle";
  // Counted only once the handle is gone, so a call made while the stream was ending cannot upset
  // the comparison after 300 ms of silence.
  const size_t seen = stream->calls().size();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(stream->calls().size(), seen);
}

}  // namespace
}  // namespace wrenfold_core
