// The app-wide error-report model over the real core, posting to a loopback recorder: nothing
// made with prompting off; one send however often "Send Report" is pressed; only the report that
// was sent is cleared, so one made meanwhile stays pending and stored; a report left by an
// earlier run is offered at the next launch in one window only.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "recording_server.hpp"
#include "reports/app_reports.hpp"
#include "reports/telemetry_model.hpp"
#include "support/manual_scheduler.hpp"
#include "shell/app_model.hpp"
#include "temp_dir.hpp"

namespace wren::app {
namespace {

namespace core = wrenfold_core;

// A window model with just enough behaviour to be registered: its session id is fixed at 0 and the
// raiser it is handed is dropped, so nothing in these tests can bring a window to the front
// through it.
struct RegisteredFake : RegisteredWindowModel {
  uint64_t documentSessionId() const override { return 0; }
  void setWindowRaiser(std::function<bool(uint64_t)>) override {}
};

class TelemetryModelTest : public ::testing::Test {
 protected:
  // Only stores the preferences, with prompting on and the recorder as endpoint. Nothing is loaded
  // yet, so a test can still change them before it calls loadPreferences().
  void SetUp() override { storePreferences(true, server.url("/reports")); }
  // Starts from what the core holds and changes two fields, so the other stored preferences are
  // written back as they were.
  void storePreferences(bool prompting, const std::string& endpoint) {
    auto preferences = app->core()->getPreferences();
    preferences.telemetryPromptEnabled = prompting;
    preferences.telemetryEndpoint = endpoint;
    app->core()->savePreferences(preferences);
  }
  TelemetryModel& telemetry() { return *reports().telemetry(); }
  // Dereferences the lookup unchecked, which relies on startApp() having added the AppReports
  // part.
  AppReports& reports() { return *app->parts().find<AppReports>(); }
  // The process starting: its model, the preferences and the reports, as the app installs them.
  std::unique_ptr<AppModel> startApp() {
    // PreferencesModel has to be added first, because AppReports is built with a reference to it.
    // The core works in the `data` folder, so a second call on the same folder behaves like a
    // later launch.
    auto made = std::make_unique<AppModel>(data.str());
    auto& preferences = made->parts().add(std::make_shared<PreferencesModel>(*made, clock));
    made->parts().add(std::make_shared<AppReports>(*made, preferences, main, workers, workers, "1.2.3"));
    return made;
  }
  void loadPreferences() { PreferencesModel::of(*app).loadOnce(); }
  bool stored() const { return std::filesystem::exists(data.path() / "pending_error.json"); }
  // Runs the queued main-thread work on the test's own thread until the send has ended. The 1 ms
  // sleeps give the worker time, and 10000 turns bound the wait at roughly ten seconds or somewhat
  // more. The closing ASSERT leaves only this helper: the test that called it carries on with its
  // next line.
  void settle() {
    for (int turn = 0; turn < 10000 && telemetry().isSending(); ++turn) {
      main.drain();
      if (telemetry().isSending()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(telemetry().isSending());
  }

  // `delay` and `status` are read by the server's handler at each request, so they are declared
  // before the server and outlive it.
  std::chrono::milliseconds delay{0};
  int status = 200;
  // Sleeping before the answer holds a request open, which lets a test act while a send is under
  // way.
  wren::testing::RecordingServer server{[this](const wren::testing::RecordedRequest&, httplib::Response& response) {
    std::this_thread::sleep_for(delay);
    response.status = status;
    response.set_content("{}", "application/json");
  }};
  wren::testing::TempDir data;
  ManualMainQueue main;
  WorkerQueue workers{1};
  ManualScheduler clock;
  // Declared last because startApp() uses `data`, `main`, `workers` and `clock`, and members are
  // initialised in declaration order. It is therefore also destroyed first, while those are still
  // alive.
  std::unique_ptr<AppModel> app = startApp();
};

TEST_F(TelemetryModelTest, WithPromptingOffNothingIsMade) {
  // Replaces what SetUp() stored; it must come before loadPreferences().
  storePreferences(false, server.url("/reports"));
  loadPreferences();
  telemetry().reportError("IoError", "Access to a.md was denied.", std::nullopt);
  EXPECT_EQ(telemetry().pendingErrorReport(), std::nullopt);
  EXPECT_FALSE(telemetry().showingErrorReportDialog());
  EXPECT_FALSE(stored());
}

TEST_F(TelemetryModelTest, SendPostsOnceWithTheDescriptionAndClearsTheSentReport) {
  loadPreferences();
  telemetry().reportError("IoError", "Access to a.md was denied.", std::nullopt);
  ASSERT_TRUE(telemetry().pendingErrorReport());
  EXPECT_TRUE(telemetry().showingErrorReportDialog());
  EXPECT_TRUE(stored());
  const core::ErrorReport& report = *telemetry().pendingErrorReport();
  EXPECT_EQ(report.errorType, "IoError");
  EXPECT_EQ(report.appVersion, "1.2.3");
  EXPECT_EQ(report.component, TelemetryModel::kComponent);
  // rfind with position 0 can match only at the start, so this checks a prefix and leaves the rest
  // of the text open.
  EXPECT_EQ(report.osInfo.rfind("Linux", 0), 0u) << report.osInfo;

  telemetry().setErrorReportDescription("  opening a note ");
  // Holds the request open for 300 ms, so the second and third presses come while the first send
  // is still running.
  delay = std::chrono::milliseconds(300);
  for (int press = 0; press < 3; ++press) telemetry().submitPendingReport();
  EXPECT_TRUE(telemetry().showingErrorReportDialog()) << "the dialog stays until the request ends";
  settle();
  const auto requests = server.requests();
  // An ASSERT, since the next lines index requests[0].
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/reports");
  // The search includes the JSON quotes, so it proves the description is posted untrimmed, with
  // its two leading spaces and its trailing one.
  EXPECT_NE(requests[0].body.find("\"  opening a note \""), std::string::npos) << requests[0].body;
  EXPECT_EQ(telemetry().pendingErrorReport(), std::nullopt);
  EXPECT_FALSE(telemetry().showingErrorReportDialog());
  EXPECT_FALSE(stored());
  EXPECT_EQ(telemetry().errorReportDescription(), "  opening a note ");

  // Nothing pending: nothing sent.
  telemetry().submitPendingReport();
  // Can be checked without settle(): a submit with nothing pending never enters the sending state.
  EXPECT_FALSE(telemetry().isSending());
}

TEST_F(TelemetryModelTest, AReportMadeWhileOneIsSendingIsKept) {
  loadPreferences();
  telemetry().reportError("IoError", "first", std::nullopt);
  delay = std::chrono::milliseconds(300);
  telemetry().submitPendingReport();
  // A short head start for the worker, far below the 300 ms the answer takes, so "second" is made
  // while "first" is still being sent.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  telemetry().reportError("IoError", "second", std::nullopt);
  EXPECT_EQ(telemetry().errorReportDescription(), "");
  settle();
  // The end of the first send must compare what it sent with what is pending now. Clearing blindly
  // would lose "second" in the model, and in the core's stored copy checked below.
  ASSERT_TRUE(telemetry().pendingErrorReport());
  EXPECT_EQ(telemetry().pendingErrorReport()->errorMessage, "second");
  EXPECT_TRUE(telemetry().showingErrorReportDialog());
  ASSERT_TRUE(app->core()->getPendingErrorReport());
  EXPECT_EQ(app->core()->getPendingErrorReport()->errorMessage, "second");

  // A failed send (no endpoint) is only logged: the report is dropped all the same.
  storePreferences(true, "");
  // The empty endpoint was stored after the preferences had been loaded, and it still counts. The
  // recorder keeps its single request, the one for "first", where a send to the old endpoint would
  // have made it two.
  telemetry().submitPendingReport();
  settle();
  EXPECT_EQ(telemetry().pendingErrorReport(), std::nullopt);
  EXPECT_FALSE(telemetry().showingErrorReportDialog());
  EXPECT_FALSE(stored());
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(TelemetryModelTest, DontSendDeletesTheStoredReport) {
  loadPreferences();
  telemetry().reportError("SimulatedCrash", "This is a test crash triggered from Settings.", std::nullopt);
  ASSERT_TRUE(stored());
  telemetry().discardPendingReport();
  EXPECT_EQ(telemetry().pendingErrorReport(), std::nullopt);
  EXPECT_FALSE(telemetry().showingErrorReportDialog());
  EXPECT_FALSE(stored());
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(TelemetryModelTest, AReportLeftByAnEarlierRunIsOfferedInOneWindowAtTheNextLaunch) {
  loadPreferences();
  telemetry().reportError("IoError", "left behind", std::nullopt);
  // A copy, because app.reset() below destroys the model the report came from.
  const core::ErrorReport left = *telemetry().pendingErrorReport();

  // The order matters: the launch without prompting must leave the file in place for the launch
  // with prompting, which finally discards it.
  for (const bool prompting : {false, true}) {
    storePreferences(prompting, server.url("/reports"));
    // The old app is destroyed before the new one is built. Assigning startApp() directly would
    // have two apps alive on the same folder for a moment.
    app.reset();
    app = startApp();
    auto first = std::make_shared<RegisteredFake>();
    auto second = std::make_shared<RegisteredFake>();
    // Both windows are registered before the preferences load, since that load is what offers the
    // stored report and picks the window to show it.
    app->windows()->registerWindow("first", first, nullptr);
    app->windows()->registerWindow("second", second, nullptr);
    loadPreferences();
    EXPECT_EQ(telemetry().pendingErrorReport(), left) << prompting;
    EXPECT_EQ(telemetry().showingErrorReportDialog(), prompting);
    EXPECT_TRUE(stored()) << "offered or not, it stays stored";
    if (!prompting) continue;
    // Pinned to the window active when it opened, even after another becomes active.
    app->windows()->activate("second");
    EXPECT_TRUE(app->windows()->isSheetHost("first"));
    EXPECT_FALSE(app->windows()->isSheetHost("second"));
    // The feedback form keeps the pin while the report's dialog closes.
    reports().feedback()->openFeedbackSheet();
    // The feedback sheet was opened first, so one sheet is open throughout and the host stays
    // "first", although "second" is the active window.
    telemetry().discardPendingReport();
    EXPECT_TRUE(app->windows()->isSheetHost("first"));
    // With the last sheet closed the pin is released, and the host is the active window again.
    reports().feedback()->setShowingFeedbackSheet(false);
    EXPECT_TRUE(app->windows()->isSheetHost("second"));
  }
}

}  // namespace
}  // namespace wren::app
