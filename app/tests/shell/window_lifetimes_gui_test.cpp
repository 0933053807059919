// Windows, the settings window and every sheet that opens by an action, opened and closed again
// and again as a user would, with each window freed when it is closed, as the app frees it: nothing
// of a closed one may still be reached (the sanitizer build checks every access), and the toolkit
// warns of no instance that is gone. Settings opened a second time still takes its own button.
#include <adwaita.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "document_window_fixture.hpp"
#include "fake_keychain.hpp"
#include "publishing/gtk/publish_sheet.hpp"
#include "reports/app_reports.hpp"
#include "reports/feedback_model.hpp"
#include "reports/telemetry_model.hpp"
#include "settings/gtk/appearance_page.hpp"
#include "encryption/gtk/encryption_section.hpp"
#include "encryption/encryption_model.hpp"
#include "publishing/gtk/publishing_page.hpp"
#include "settings/gtk/settings_window.hpp"
#include "reports/gtk/error_report_sheet.hpp"
#include "reports/gtk/feedback_sheet.hpp"
#include "settings/gtk/theme_editor_sheet.hpp"
#include "shell/gtk/window_lifetime.hpp"
#include "widget_lookup.hpp"

namespace wren::app {
namespace {

using namespace std::chrono_literals;
using testing::namedIn;
using testing::shownToplevel;

constexpr int kRounds = 20;

// The toolkit's warnings and criticals while one of these lives: one about an instance that is
// gone names a freed object still reached. Read through the log writer, which sees both kinds of
// log call, installed once for the process.
class ToolkitWarnings {
 public:
  ToolkitWarnings() {
    static const bool installed = [] {
      g_log_set_writer_func(write, nullptr, nullptr);
      return true;
    }();
    (void)installed;
    listening_ = this;
  }
  ~ToolkitWarnings() { listening_ = nullptr; }
  ToolkitWarnings(const ToolkitWarnings&) = delete;
  ToolkitWarnings& operator=(const ToolkitWarnings&) = delete;
  const std::vector<std::string>& said() const { return said_; }

 private:
  static GLogWriterOutput write(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data) {
    if (listening_ && (level & (G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL))) {
      std::string domain, message;
      for (gsize i = 0; i < count; ++i) {
        const std::string key = fields[i].key;
        const auto* value = static_cast<const char*>(fields[i].value);
        if (fields[i].length >= 0 || !value) continue;
        if (key == "GLIB_DOMAIN") domain = value;
        if (key == "MESSAGE") message = value;
      }
      listening_->said_.push_back(domain + ": " + message);
    }
    return g_log_writer_default(level, fields, count, data);
  }
  static inline ToolkitWarnings* listening_ = nullptr;
  std::vector<std::string> said_;
};

class WindowLifetimesGui : public testing::DocumentWindowFixture {
 protected:
  static void SetUpTestSuite() { startApplication("com.wrenfold.tests.lifetimes"); }
  WindowLifetimesGui() {
    app->connectKeychain(keychain);
    addSettingsAction(handlers, *application, *app);
    handlers.install(*application, "app");
  }
  ~WindowLifetimesGui() override {
    if (GtkWindow* settings = shownToplevel(settings_names::kWindow)) gtk_window_destroy(settings);
    for (DocumentWindow* window : std::vector(open_)) window->hide();
    testing::spinUntil([&] { return open_.empty(); });
  }

  // A window over the workspace, freed once closed, as the app's own windows are.
  DocumentWindow& openWindow(const std::string& note) {
    auto* window = makeWindow(notes.write(note, "# " + note + "\n\n```yaml\nkey: value\n```\n"), notes.str()).release();
    window->set_default_size(900, 600);
    window->panels().setViewMode(PanelState::split);
    open_.push_back(window);
    deleteWhenClosed(window, [this, window] { std::erase(open_, window); });
    window->presentWhenReady();
    return *window;
  }
  bool ready(DocumentWindow& window) {
    return testing::spinUntil([&] { return window.get_mapped() && window.editor().isReady(); }, 30s);
  }
  bool closeAndFree(DocumentWindow& window) {
    window.close();
    return testing::spinUntil([&] { return std::find(open_.begin(), open_.end(), &window) == open_.end(); });
  }

  // Settings for the active window, on `tab`, once its pages are laid out.
  GtkWindow* openSettings(DocumentWindow& window, PanelState::SettingsTab tab) {
    window.panels().setSettingsTab(tab);
    GtkWindow* settings = showSettingsWindow(*application, *app);
    EXPECT_TRUE(testing::spinUntil([&] {
      return gtk_widget_get_mapped(GTK_WIDGET(settings)) &&
             namedIn(settings, std::string("rt.settings.") + settingsTabName(tab)) != nullptr;
    }));
    return settings;
  }
  static bool closed(const char* name) {
    return testing::spinUntil([&] { return shownToplevel(name) == nullptr; });
  }

  std::shared_ptr<testing::FakeKeychain> keychain = std::make_shared<testing::FakeKeychain>();
  ActionHandlers handlers;
  std::vector<DocumentWindow*> open_;
};

// Closed before its editor is ready, while its pages' messages may still wait on the main queue,
// and after; each window shows its preview, whose code block asks the host for a language.
TEST_F(WindowLifetimesGui, DocumentWindowsOpenAndCloseWithNothingOfThemLeftReached) {
  ToolkitWarnings warnings;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    DocumentWindow& window = openWindow("Note " + std::to_string(round) + ".md");
    if (round % 2 == 1) {
      ASSERT_TRUE(ready(window));
    } else {
      testing::spinFor(std::chrono::milliseconds(10 * round));
    }
    ASSERT_TRUE(closeAndFree(window));
  }
  testing::spinFor(200ms);
  EXPECT_TRUE(warnings.said().empty()) << warnings.said().front();
}

struct SheetCase {
  const char* what;
  const char* sheet;
  // Set: the sheet opens over Settings, on this tab; else over the document window.
  std::optional<PanelState::SettingsTab> tab;
  std::function<void(DocumentWindow&, GtkWindow* settings)> open;
};

void click(GtkWindow* settings, const char* name) {
  GtkWidget* button = namedIn(settings, name);
  ASSERT_TRUE(button) << name;
  g_signal_emit_by_name(button, "clicked");
}

std::vector<SheetCase> sheetCases(AppModel& app) {
  return {
      {"feedback form", feedback_form_names::kSheet, std::nullopt,
       [](DocumentWindow& window, GtkWindow*) { window.activate_action("win.send-feedback"); }},
      {"publish sheet", publish_sheet_names::kSheet, std::nullopt,
       [](DocumentWindow& window, GtkWindow*) { window.activate_action("win.publish"); }},
      {"error report", error_report_names::kSheet, std::nullopt,
       [&app](DocumentWindow&, GtkWindow*) {
         TelemetryModel& telemetry = *app.parts().find<AppReports>()->telemetry();
         telemetry.setTelemetryPromptEnabled(true);
         telemetry.reportError("IoError", "The disk went away.", std::nullopt);
       }},
      {"encryption confirmation", encryption_names::kSheet, PanelState::SettingsTab::general,
       [](DocumentWindow&, GtkWindow* settings) { click(settings, encryption_names::kEnable); }},
      {"theme editor", theme_editor_names::kSheet, PanelState::SettingsTab::appearance,
       [](DocumentWindow&, GtkWindow* settings) {
         g_signal_emit_by_name(namedIn(settings, appearance_names::kCustomise), "activated");
       }},
      {"publishing profile form", publishing_names::kSheet, PanelState::SettingsTab::publishing,
       [](DocumentWindow&, GtkWindow* settings) { click(settings, publishing_names::kAdd); }},
  };
}

// Each sheet is put away by its window's close; one over Settings is, every other round, left open
// for Settings' own closing to take away.
TEST_F(WindowLifetimesGui, SettingsAndEverySheetOpenAndCloseWithNothingOfThemLeftReached) {
  DocumentWindow& window = openWindow("Sheets.md");
  ASSERT_TRUE(ready(window));
  ToolkitWarnings warnings;
  for (const SheetCase& sheetCase : sheetCases(*app)) {
    for (int round = 0; round < kRounds; ++round) {
      SCOPED_TRACE(std::string(sheetCase.what) + ", round " + std::to_string(round));
      GtkWindow* settings = sheetCase.tab ? openSettings(window, *sheetCase.tab) : nullptr;
      sheetCase.open(window, settings);
      GtkWindow* sheet = nullptr;
      ASSERT_TRUE(testing::spinUntil([&] { return (sheet = shownToplevel(sheetCase.sheet)) != nullptr; }));
      const bool leftForSettings = settings && round % 2 == 1;
      if (!leftForSettings) {
        gtk_window_close(sheet);
        ASSERT_TRUE(closed(sheetCase.sheet));
      }
      if (settings) {
        gtk_window_close(settings);
        ASSERT_TRUE(closed(settings_names::kWindow));
        ASSERT_TRUE(closed(sheetCase.sheet));
      }
    }
  }
  testing::spinFor(200ms);
  EXPECT_TRUE(warnings.said().empty()) << warnings.said().front();
}

// The General tab of a second Settings is built anew; the first one's encryption controls went
// with it and hear nothing of the window's encryption.
TEST_F(WindowLifetimesGui, SettingsOpenedAgainTakesEnableEncryption) {
  DocumentWindow& window = openWindow("Vault.md");
  ASSERT_TRUE(ready(window));
  ToolkitWarnings warnings;
  gtk_window_close(openSettings(window, PanelState::SettingsTab::general));
  ASSERT_TRUE(closed(settings_names::kWindow));
  testing::spinFor(50ms);

  GtkWindow* settings = openSettings(window, PanelState::SettingsTab::general);
  click(settings, encryption_names::kEnable);
  GtkWindow* sheet = nullptr;
  ASSERT_TRUE(testing::spinUntil([&] { return (sheet = shownToplevel(encryption_names::kSheet)) != nullptr; }));
  g_signal_emit_by_name(namedIn(sheet, encryption_names::kCancel), "clicked");
  EXPECT_TRUE(closed(encryption_names::kSheet));
  EXPECT_FALSE(window.parts().find<EncryptionModel>()->pendingPreflight().has_value());
  EXPECT_TRUE(gtk_widget_get_visible(namedIn(settings, encryption_names::kEnable))) << "Enable stands again";
  EXPECT_TRUE(warnings.said().empty()) << warnings.said().front();
}

}  // namespace
}  // namespace wren::app
