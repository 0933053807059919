// The feedback form and the error-report dialog of whole windows under X, each opened the way a
// user opens it: "Send Feedback..." from the window's menu, and "Simulate Crash" on the Privacy
// tab of the settings. Each shows in exactly one of two windows, moves to the other when its
// window closes, and sends to a loopback recorder once. Keeps "screenshots/feedback-form.png"
// and "screenshots/error-report-dialog.png".
#include <adwaita.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "document_window_fixture.hpp"
#include "recording_server.hpp"
#include "reports/gtk/reports_install.hpp"
#include "reports/gtk/privacy_page.hpp"
#include "settings/gtk/settings_window.hpp"
#include "widget_lookup.hpp"
#include "x11_support.hpp"
#include "x_input.hpp"

namespace wren::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

template <class W = Gtk::Widget>
W& partOf(Gtk::Window& sheet, const char* name) {
  auto* found = dynamic_cast<W*>(testing::findNamed(sheet, name));
  if (!found) throw std::runtime_error(std::string("no widget named ") + name);
  return *found;
}

class ReportsGui : public testing::DocumentWindowFixture {
 protected:
  static void SetUpTestSuite() { startApplication("com.wrenfold.tests.reports"); }
  ReportsGui() {
    addSettingsAction(handlers, *application, *app);
    handlers.install(*application, "app");
    auto preferences = core->getPreferences();
    preferences.feedbackEndpoint = server.url("/feedback");
    core->savePreferences(preferences);
  }
  ~ReportsGui() override {
    for (Gtk::Window* shown : Gtk::Window::list_toplevels()) {
      if (std::string(shown->get_name()) == settings_names::kWindow) gtk_window_destroy(shown->gobj());
    }
    windows.clear();
    testing::spinFor(50ms);
  }
  void openTwoWindows() {
    for (const char* note : {"One.md", "Two.md"}) {
      windows.push_back(makeWindow(notes.write(note, std::string("# ") + note + "\n"), notes.str()));
      windows.back()->present();
      ASSERT_TRUE(testing::spinUntil([&] { return windows.back()->get_mapped(); }));
    }
  }
  // The windows whose sheet of that kind is up.
  template <class Sheet>
  std::vector<DocumentWindow*> showing(Sheet* (ReportsInstall::*sheet)()) {
    std::vector<DocumentWindow*> found;
    for (auto& window : windows) {
      Sheet* shown = (window->parts().find<ReportsInstall>()->*sheet)();
      if (shown && shown->shown() && shown->shown()->get_mapped()) found.push_back(window.get());
    }
    return found;
  }
  static fs::path screenshot(const char* name) {
    const fs::path folder = fs::read_symlink("/proc/self/exe").parent_path() / "screenshots";
    fs::create_directories(folder);
    return folder / name;
  }
  // Polled until the sheet is drawn: its text stands out from its background.
  static bool keepScreenshot(Gtk::Window& sheet, const fs::path& png) {
    return testing::spinUntil([&] {
      const auto shot = testing::Screenshot::take(sheet, png.string());
      return shot && shot->inkIn(0, 0, sheet.get_width(), sheet.get_height(), shot->at(2, 2)) > 500;
    });
  }

  std::chrono::milliseconds delay{0};
  wren::testing::RecordingServer server{[this](const wren::testing::RecordedRequest&, httplib::Response& response) {
    std::this_thread::sleep_for(delay);
    response.set_content(R"({"feedback_id":"f-1","duplicate":false})", "application/json");
  }};
  ActionHandlers handlers;
  std::vector<std::unique_ptr<DocumentWindow>> windows;
};

TEST_F(ReportsGui, SendFeedbackOpensTheFormInOneWindowAndSendsOnce) {
  openTwoWindows();
  ASSERT_TRUE(windows[1]->activate_action("win.send-feedback"));
  ASSERT_TRUE(testing::spinUntil([&] { return showing(&ReportsInstall::feedback).size() == 1; }));
  testing::spinFor(100ms);
  const auto hosts = showing(&ReportsInstall::feedback);
  ASSERT_EQ(hosts.size(), 1u) << "an app-wide sheet shows in one window";
  Gtk::Window& form = *hosts[0]->parts().find<ReportsInstall>()->feedback()->shown();

  auto& send = partOf<Gtk::Button>(form, feedback_form_names::kSend);
  auto& message = partOf<Gtk::TextView>(form, feedback_form_names::kMessage);
  message.get_buffer()->set_text("The graph view is lovely.");
  partOf<Gtk::Entry>(form, feedback_form_names::kContact).set_text("me@example.com");
  EXPECT_EQ(appPart<AppReports>().feedback()->message(), "The graph view is lovely.");
  EXPECT_TRUE(send.get_sensitive());
  EXPECT_NE(std::string(partOf<Gtk::Label>(form, feedback_form_names::kCounter).get_text()).find("25/"),
            std::string::npos);
  ASSERT_TRUE(keepScreenshot(form, screenshot("feedback-form.png")));

  // The window that hosts it closes: the other window takes the form over, as it stands.
  DocumentWindow* host = hosts[0];
  windows.erase(std::find_if(windows.begin(), windows.end(), [&](const auto& w) { return w.get() == host; }));
  ASSERT_TRUE(testing::spinUntil([&] { return showing(&ReportsInstall::feedback).size() == 1; }));
  Gtk::Window& moved = *windows[0]->parts().find<ReportsInstall>()->feedback()->shown();
  EXPECT_EQ(std::string(partOf<Gtk::TextView>(moved, feedback_form_names::kMessage).get_buffer()->get_text()),
            "The graph view is lovely.");

  delay = 300ms;
  auto& sendAgain = partOf<Gtk::Button>(moved, feedback_form_names::kSend);
  for (int press = 0; press < 3; ++press) sendAgain.activate();
  ASSERT_TRUE(testing::spinUntil([&] { return partOf(moved, feedback_form_names::kThanks).get_mapped(); }));
  EXPECT_EQ(std::string(partOf<Gtk::Label>(moved, feedback_form_names::kThanksTitle).get_text()), "Thank you");
  EXPECT_EQ(server.requests().size(), 1u);
  partOf<Gtk::Button>(moved, feedback_form_names::kDone).activate();
  ASSERT_TRUE(testing::spinUntil([&] { return showing(&ReportsInstall::feedback).empty(); }));
  EXPECT_FALSE(appPart<AppReports>().feedback()->showingFeedbackSheet());
}

TEST_F(ReportsGui, SimulateCrashOnThePrivacyTabOffersTheReportInOneWindow) {
  openTwoWindows();
  // The Privacy tab of the active window.
  for (auto& window : windows) window->panels().setSettingsTab(PanelState::SettingsTab::privacy);
  application->activate_action("settings");
  Gtk::Window* settings = nullptr;
  ASSERT_TRUE(testing::spinUntil([&] {
    for (Gtk::Window* shown : Gtk::Window::list_toplevels()) {
      if (std::string(shown->get_name()) == settings_names::kWindow && shown->get_mapped()) settings = shown;
    }
    return settings != nullptr;
  }));
  // The window's pages are built again whenever another window becomes active: each control is
  // looked up afresh, once the window is laid out.
  const auto control = [&](const char* name) -> Gtk::Widget& { return partOf(*settings, name); };
  const auto laidOut = [&](const char* name) {
    Gtk::Widget* found = testing::findNamed(*settings, name);
    return found && found->get_width() > 0;
  };
  ASSERT_TRUE(testing::spinUntil([&] { return laidOut(privacy_names::kCrashReporting); }));
  EXPECT_FALSE(control(privacy_names::kSimulateCrash).get_visible()) << "only offered while prompting is on";
  dynamic_cast<Gtk::Switch&>(control(privacy_names::kCrashReporting)).set_active(true);
  EXPECT_TRUE(core->getPreferences().telemetryPromptEnabled) << "the switch saves at once";
  ASSERT_TRUE(control(privacy_names::kSimulateCrash).get_visible());
  gtk_editable_set_text(GTK_EDITABLE(control(privacy_names::kTelemetryEndpoint).gobj()), server.url("/reports").c_str());
  ASSERT_TRUE(testing::spinUntil([&] { return core->getPreferences().telemetryEndpoint == server.url("/reports"); }))
      << "the endpoint is saved half a second after the last key";

  ASSERT_TRUE(testing::spinUntil([&] { return laidOut(privacy_names::kSimulateCrash); }));
  ASSERT_TRUE(testing::focusAndClick(*settings, control(privacy_names::kSimulateCrash)));
  ASSERT_TRUE(testing::spinUntil([&] { return showing(&ReportsInstall::errorReport).size() == 1; }));
  testing::spinFor(100ms);
  const auto hosts = showing(&ReportsInstall::errorReport);
  ASSERT_EQ(hosts.size(), 1u) << "an app-wide sheet shows in one window";
  Gtk::Window& dialog = *hosts[0]->parts().find<ReportsInstall>()->errorReport()->shown();
  EXPECT_EQ(std::string(partOf<Gtk::Label>(dialog, error_report_names::kType).get_text()), "Error Type: SimulatedCrash");
  EXPECT_EQ(std::string(partOf<Gtk::Label>(dialog, error_report_names::kMessage).get_text()),
            "This is a test crash triggered from Settings.");
  partOf<Gtk::TextView>(dialog, error_report_names::kDescription).get_buffer()->set_text("Trying the button.");
  ASSERT_TRUE(keepScreenshot(dialog, screenshot("error-report-dialog.png")));

  delay = 300ms;
  auto& send = partOf<Gtk::Button>(dialog, error_report_names::kSend);
  for (int press = 0; press < 3; ++press) send.activate();
  ASSERT_TRUE(testing::spinUntil([&] { return showing(&ReportsInstall::errorReport).empty(); }));
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/reports");
  EXPECT_NE(requests[0].body.find("Trying the button."), std::string::npos);
  EXPECT_EQ(core->getPendingErrorReport(), std::nullopt);

  // Escape is "Don't Send": the next report is deleted unsent.
  ASSERT_TRUE(testing::spinUntil([&] { return laidOut(privacy_names::kSimulateCrash); }));
  ASSERT_TRUE(testing::focusAndClick(*settings, control(privacy_names::kSimulateCrash)));
  ASSERT_TRUE(testing::spinUntil([&] { return showing(&ReportsInstall::errorReport).size() == 1; }));
  ASSERT_TRUE(core->getPendingErrorReport());
  Gtk::Window& again = *showing(&ReportsInstall::errorReport)[0]->parts().find<ReportsInstall>()->errorReport()->shown();
  ASSERT_TRUE(testing::focusAndClick(again, partOf(again, error_report_names::kType)));
  ASSERT_TRUE(testing::xtestKey("Escape"));
  ASSERT_TRUE(testing::spinUntil([&] { return showing(&ReportsInstall::errorReport).empty(); }));
  EXPECT_EQ(core->getPendingErrorReport(), std::nullopt);
  EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
}  // namespace wren::app
