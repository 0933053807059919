// The feedback model over the real core, sending to a loopback recorder: what the draft carries,
// one sending at a time, and the outcomes the form shows.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "recording_server.hpp"
#include "reports/feedback_model.hpp"
#include "temp_dir.hpp"

namespace wren::app {
namespace {

namespace core = wrenfold_core;

class FeedbackModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto preferences = core->getPreferences();
    preferences.feedbackEndpoint = server.url("/feedback");
    core->savePreferences(preferences);
  }
  void settle() {
    for (int turn = 0; turn < 10000 && model->isSending(); ++turn) {
      main.drain();
      if (model->isSending()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(model->isSending());
  }

  int status = 200;
  std::string answer = R"({"feedback_id":"f-1","duplicate":false})";
  std::chrono::milliseconds delay{0};
  wren::testing::RecordingServer server{[this](const wren::testing::RecordedRequest&, httplib::Response& response) {
    std::this_thread::sleep_for(delay);
    response.status = status;
    response.set_content(answer, "application/json");
  }};
  wren::testing::TempDir data;
  std::shared_ptr<core::WrenCore> core = std::make_shared<core::WrenCore>(data.str());
  ManualMainQueue main;
  WorkerQueue workers{1};
  std::shared_ptr<FeedbackModel> model =
      FeedbackModel::create(FeedbackServices{core, main, workers, "1.2.3", "Linux 6.1.0"});
};

TEST_F(FeedbackModelTest, TheDraftGoesToTheEndpointOnceWithWhatTheUserTyped) {
  model->openFeedbackSheet();
  model->setMessage("  The graph view is lovely.\n");
  model->setContact(" \n ");
  EXPECT_EQ(model->draft(), (core::FeedbackDraft{"  The graph view is lovely.\n", std::nullopt, "1.2.3", "Linux 6.1.0"}));
  model->setContact(" me@example.com ");
  EXPECT_EQ(model->draft().contact, " me@example.com ");

  delay = std::chrono::milliseconds(300);
  model->submit();
  EXPECT_TRUE(model->isSending());
  model->submit();  // "Send" again while it runs
  settle();
  EXPECT_EQ(model->outcome(), FeedbackModel::Outcome(FeedbackModel::Sent{false}));
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/feedback");
  for (const char* part : {"The graph view is lovely.", "me@example.com", "1.2.3", "Linux 6.1.0"}) {
    EXPECT_NE(requests[0].body.find(part), std::string::npos) << part << " missing from " << requests[0].body;
  }

  // Reopened after a send, the form is empty again.
  model->setShowingFeedbackSheet(false);
  model->openFeedbackSheet();
  EXPECT_EQ(model->message(), "");
  EXPECT_EQ(model->contact(), "");
  EXPECT_EQ(model->outcome(), std::nullopt);
}

TEST_F(FeedbackModelTest, AFormReopenedWhileSendingCannotSendAgainUntilTheSendEnds) {
  model->openFeedbackSheet();
  model->setMessage("The export menu is hard to find.");
  delay = std::chrono::milliseconds(300);
  model->submit();
  model->setShowingFeedbackSheet(false);
  model->openFeedbackSheet();
  EXPECT_EQ(model->message(), "");
  EXPECT_TRUE(model->isSending());
  model->setMessage("The export menu is hard to find.");
  model->submit();
  settle();
  EXPECT_EQ(server.requests().size(), 1u);

  // Once it has ended the form sends again.
  delay = std::chrono::milliseconds(0);
  model->submit();
  settle();
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(FeedbackModelTest, OutcomesAndWhatIsNeverSent) {
  // A blank message has no remark and is not sent when the core says it cannot be.
  model->setMessage(" \n");
  EXPECT_EQ(model->validationMessage(), std::nullopt);
  if (!model->validation().canSend) {
    model->submit();
    EXPECT_FALSE(model->isSending());
  }

  model->setMessage("Please add a dark theme for the graph.");
  answer = R"({"feedback_id":"f-1","duplicate":true})";
  model->submit();
  settle();
  EXPECT_EQ(model->outcome(), FeedbackModel::Outcome(FeedbackModel::Sent{true}));

  status = 500;
  answer = "{}";
  model->submit();
  settle();
  ASSERT_TRUE(model->outcome());
  const auto* failed = std::get_if<FeedbackModel::Failed>(&*model->outcome());
  ASSERT_NE(failed, nullptr);
  EXPECT_FALSE(failed->text.empty());
  EXPECT_EQ(model->message(), "Please add a dark theme for the graph.");
  EXPECT_EQ(server.requests().size(), 2u);
}

}  // namespace
}  // namespace wren::app
