// The AI Assistant tab on screen. Over a window's view model on a manual clock: the rows each kind
// of provider and key brings, a provider picked in the picker saved at once, the warning for plain
// http to another machine, and a key the keyring refuses said so in place of "saved". In whole
// windows under X: the assistant panel's settings button opens the settings window on this tab,
// shown light and dark (screenshots kept in "screenshots/settings-aiAssistant-*").
#include <adwaita.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "assistant/window_assistant.hpp"
#include "document_window_fixture.hpp"
#include "fake_keychain.hpp"
#include "shell/gtk/style_manager.hpp"
#include "assistant/gtk/ai_assistant_page.hpp"
#include "settings/gtk/settings_window.hpp"
#include "shell/gtk/appearance_binding.hpp"
#include "view_model_fixture.hpp"
#include "widget_lookup.hpp"
#include "x11_support.hpp"
#include "x_input.hpp"

namespace wren::app {
namespace {

namespace core = wrenfold_core;
namespace fs = std::filesystem;
namespace ai_names = ai_settings_names;
using namespace std::chrono_literals;

// Bridges the C widgets used here and the gtkmm lookup. A name that is not found gives null
// without failing the test, so callers can poll for a widget that does not exist yet.
GtkWidget* findIn(GtkWidget* root, const char* name) {
  Gtk::Widget* found = testing::findNamed(*Glib::wrap(root), name);
  return found ? found->gobj() : nullptr;
}

std::string labelText(GtkWidget* label) { return gtk_label_get_text(GTK_LABEL(label)); }

class AiAssistantPageGui : public ::testing::Test, public testing::ViewModelFixture {
 protected:
  // Runs once for the suite, before a test builds its first libadwaita widget.
  static void SetUpTestSuite() {
    testing::startGtk();
    adw_init();
  }
  // The keychain member is initialised before this body runs, so the app has the fake keyring
  // before open() loads anything.
  AiAssistantPageGui() { app->connectKeychain(keychain); }

  // The window opens on `config`, with `key` in the keyring; the page shows it.
  void open(const core::AiConfig& config, const std::string& key) {
    // The order matters: preferences and key are stored first, then the model loads them, and the
    // page is built last on the loaded state. Tests must call this before they touch model,
    // assistant or page, which are null until then. An empty key adds no keyring entry.
    auto prefs = app->core()->getPreferences();
    prefs.aiConfig = config;
    app->core()->savePreferences(prefs);
    // Where older versions kept the key: it moves to the host of the endpoint stored.
    if (!key.empty()) keychain->items[kAiKeyAccount] = {key, false};
    model = makeModel();
    model->loadStateFromCore();
    settle();
    assistant = makeWindowAssistant(model, *app, main, workers);
    page = std::make_unique<AiAssistantPage>(SettingsHost{*app, *model, panels}, assistant, aiKey());
  }
  // A missing widget is reported by name but does not stop the test: the null goes on to the
  // caller.
  GtkWidget* named(const char* name) {
    GtkWidget* widget = findIn(page->widget(), name);
    EXPECT_TRUE(widget) << name;
    return widget;
  }
  // Reads the widget's own visible flag, which depends neither on its parents nor on being mapped,
  // so it works for a page that sits in no window.
  bool shown(const char* name) { return gtk_widget_get_visible(named(name)); }
  guint picked(const char* name) { return adw_combo_row_get_selected(ADW_COMBO_ROW(named(name))); }
  // Relies on the picker listing the presets in this order. An unknown provider gives the list's
  // size, one past the last row, and so equals no selectable row.
  size_t presetRow(const std::string& provider) {
    const auto& presets = assistant->presets();
    for (size_t i = 0; i < presets.size(); ++i)
      if (presets[i].provider == provider) return i;
    return presets.size();
  }

  std::shared_ptr<testing::FakeKeychain> keychain = std::make_shared<testing::FakeKeychain>();
  std::shared_ptr<EditorViewModel> model;
  std::shared_ptr<AiAssistantModel> assistant;
  PanelState panels;
  // Declared last and so destroyed first, while the model, assistant and panels it was built from
  // still exist.
  std::unique_ptr<AiAssistantPage> page;
};

TEST_F(AiAssistantPageGui, TheRowsFollowTheProviderAndTheKeyAndAPickSavesAtOnce) {
  open({"openai", "https://api.openai.com/v1/chat/completions", "gpt-4o-mini", std::nullopt}, "sk-stored");
  EXPECT_EQ(picked(ai_names::kProvider), presetRow("openai"));
  EXPECT_TRUE(shown(ai_names::kKey));
  EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(named(ai_names::kKey))), "sk-stored");
  EXPECT_EQ(labelText(named(ai_names::kKeyStatus)), ai_settings_text::kKeySaved);
  EXPECT_TRUE(shown(ai_names::kKeyStatusIcon));
  EXPECT_FALSE(shown(ai_names::kKeyKept));
  EXPECT_STREQ(adw_action_row_get_subtitle(ADW_ACTION_ROW(named(ai_names::kProvider))), "");
  EXPECT_FALSE(shown(ai_names::kPlainHttp));

  // The local preset, picked: saved without waiting; the key is kept but its field goes.
  adw_combo_row_set_selected(ADW_COMBO_ROW(named(ai_names::kProvider)), presetRow("quenlo"));
  // The clock has not moved since the pick. Typed text, by contrast, is checked in the tests below
  // after 500 ms.
  EXPECT_EQ(app->core()->getPreferences().aiConfig.provider, "quenlo");
  EXPECT_EQ(app->core()->getPreferences().aiConfig.endpoint, "http://127.0.0.1:8181/v1/chat/completions");
  EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(named(ai_names::kEndpoint))), "http://127.0.0.1:8181/v1/chat/completions");
  EXPECT_STREQ(adw_action_row_get_subtitle(ADW_ACTION_ROW(named(ai_names::kProvider))), ai_settings_text::kLocalNote);
  EXPECT_FALSE(shown(ai_names::kKey));
  EXPECT_FALSE(shown(ai_names::kKeyStatusLine));
  EXPECT_FALSE(shown(ai_names::kKeyKept)) << "the key of another host is none of this one's";
  EXPECT_TRUE(assistant->isFetchingModels()) << "its models are asked for";
  // The key was put under kAiKeyAccount, so finding it under the host's account shows both that it
  // was moved and that picking a local provider did not delete it.
  EXPECT_EQ(keychain->items.at(aiKeyAccount("api.openai.com")).first, "sk-stored");

  // A provider on another host asks for its own key; the first host's comes back with it.
  adw_combo_row_set_selected(ADW_COMBO_ROW(named(ai_names::kProvider)), presetRow("openrouter"));
  EXPECT_TRUE(shown(ai_names::kKey));
  // Keys go by host: the one for api.openai.com must not appear in the field for a different
  // endpoint.
  EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(named(ai_names::kKey))), "");
  EXPECT_EQ(labelText(named(ai_names::kKeyStatus)), ai_settings_text::kNoKey);
  adw_combo_row_set_selected(ADW_COMBO_ROW(named(ai_names::kProvider)), presetRow("openai"));
  // The key returns although the field was empty in between, so showing an empty field must not
  // have overwritten the stored key.
  EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(named(ai_names::kKey))), "sk-stored");
}

TEST_F(AiAssistantPageGui, AProviderNoPresetCarriesSelectsNoRowAndShowsTheKeyField) {
  open({"my-own", "https://llm.example.com/v1/chat/completions", "", std::nullopt}, "");
  // This is GTK's value for no selection. Falling back to row 0 would show a provider other than
  // the stored one.
  EXPECT_EQ(picked(ai_names::kProvider), GTK_INVALID_LIST_POSITION);
  EXPECT_TRUE(shown(ai_names::kKey));
  EXPECT_EQ(labelText(named(ai_names::kKeyStatus)), ai_settings_text::kNoKey);
  EXPECT_TRUE(gtk_widget_has_css_class(named(ai_names::kKeyStatus), "warning"));
  EXPECT_FALSE(shown(ai_names::kKeyStatusIcon));
  // The stored model name is empty, so the list has no name to offer and holds the single entry
  // None.
  GListModel* models = adw_combo_row_get_model(ADW_COMBO_ROW(named(ai_names::kModel)));
  ASSERT_EQ(g_list_model_get_n_items(models), 1u);
  EXPECT_STREQ(gtk_string_list_get_string(GTK_STRING_LIST(models), 0), "None");
}

TEST_F(AiAssistantPageGui, PlainHttpToAnotherMachineIsWarnedOf) {
  open({"my-own", "https://llm.example.com/v1/chat/completions", "m", std::nullopt}, "");
  GtkWidget* endpoint = named(ai_names::kEndpoint);
  for (auto [typed, warned] : {std::pair{"http://llm.example.com/v1/chat/completions", true},
                               std::pair{"http://127.0.0.1:8181/v1/chat/completions", false},
                               std::pair{"http://10.0.0.7:8181/v1", true},
                               std::pair{"https://llm.example.com/v1", false}}) {
    // Setting the text emits the same change signal as typing. The warning is checked before the
    // clock moves, so it must not wait for the save.
    gtk_editable_set_text(GTK_EDITABLE(endpoint), typed);
    EXPECT_EQ(shown(ai_names::kPlainHttp), warned) << typed;
  }
  // The four edits came with no clock step between them, so a single advance of 500 ms covers them
  // and the last text is what must be stored.
  clock.advance(500ms);
  EXPECT_EQ(app->core()->getPreferences().aiConfig.endpoint, "https://llm.example.com/v1");
}

TEST_F(AiAssistantPageGui, AKeyTheKeyringRefusesIsSaidInPlaceOfSaved) {
  open({"openai", "https://api.openai.com/v1/chat/completions", "gpt-4o-mini", std::nullopt}, "");
  // Switched only after open(), so the refusal meets the write of the typed key and not the setup.
  keychain->mode = testing::FakeKeychain::Mode::refusesWrites;
  gtk_editable_set_text(GTK_EDITABLE(named(ai_names::kKey)), "sk-new");
  // The write is still waiting for the clock, so the status goes by the field alone; the refusal
  // can show only after the advance below.
  EXPECT_EQ(labelText(named(ai_names::kKeyStatus)), ai_settings_text::kKeySaved) << "the field holds a key";
  clock.advance(500ms);
  EXPECT_EQ(labelText(named(ai_names::kKeyStatus)), "The API key could not be stored in the system keyring.");
  EXPECT_TRUE(gtk_widget_has_css_class(named(ai_names::kKeyStatus), "error"));
  EXPECT_FALSE(shown(ai_names::kKeyStatusIcon));
  // The refused write must leave no entry behind, not even an empty one.
  EXPECT_EQ(keychain->items.count(aiKeyAccount("api.openai.com")), 0u);
}

// Whole windows: the panel's button, and the tab light and dark.
class AiAssistantTabGui : public testing::DocumentWindowFixture {
 protected:
  static void SetUpTestSuite() { startApplication("com.wrenfold.tests.aisettings"); }
  AiAssistantTabGui() {
    app->connectKeychain(keychain);
    keychain->items[kAiKeyAccount] = {"sk-stored", false};
    auto prefs = core->getPreferences();
    // Plain http to another host is deliberate: the test below expects the warning for it. The
    // preferences are saved here, before a test opens its window.
    prefs.aiConfig = {"openai", "http://models.example.com/v1/chat/completions", "gpt-4o-mini", std::nullopt};
    core->savePreferences(prefs);
    // The settings action goes into the handlers before they are installed on the application,
    // where the panel's button needs it to open the settings window.
    addSettingsAction(handlers, *application, *app);
    handlers.install(*application, "app");
  }
  // The settings window is a toplevel of its own that the test body leaves open. It is destroyed
  // here, and the main loop runs for 50 ms, while the members below still exist: they go only
  // after this body.
  ~AiAssistantTabGui() override {
    if (GtkWidget* settings = visibleSettings()) gtk_window_destroy(GTK_WINDOW(settings));
    testing::spinFor(50ms);
  }
  static GtkWidget* visibleSettings() {
    GListModel* toplevels = gtk_window_get_toplevels();
    for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
      auto* window = static_cast<GtkWidget*>(g_list_model_get_item(toplevels, i));
      // g_list_model_get_item() returns a new reference, which is dropped at once. GTK keeps its
      // own reference to a toplevel, so the returned pointer is borrowed and holds until the
      // window is destroyed.
      g_object_unref(window);
      // Visibility is tested as well as the name, so a hidden settings window counts as none.
      if (gtk_widget_get_visible(window) && std::string(gtk_widget_get_name(window)) == settings_names::kWindow) return window;
    }
    return nullptr;
  }
  // Polls screenshots until the tab is drawn on a background of the scheme's lightness with the
  // key's green check mark beside its status line.
  void screenshot(GtkWidget* settings, bool dark) {
    const fs::path png = testing::screenshotFolder() / (std::string("settings-aiAssistant-") + (dark ? "dark" : "light") + ".png");
    Gtk::Window& window = *Glib::wrap(GTK_WINDOW(settings));
    // Holds the step that the latest poll got stuck on, so a timeout can say which condition was
    // never met.
    std::string why = "not shown";
    const bool drawn = testing::spinUntil(
        [&] {
          GtkWidget* mark = findIn(settings, ai_names::kKeyStatusIcon);
          // Being visible is not enough: the corner points below need a widget that is really on
          // screen.
          if (!mark || !gtk_widget_get_mapped(mark)) return false;
          Gtk::Widget& icon = *Glib::wrap(mark);
          // The icon's two opposite corners, in coordinates of the window's surface, limit the
          // search to the pixels of the mark, so green elsewhere in the window cannot pass for it.
          const auto from = testing::surfacePoint(icon, 0, 0);
          const auto to = testing::surfacePoint(icon, icon.get_width(), icon.get_height());
          const auto shot = testing::Screenshot::take(window, png.string());
          if (!shot || !from || !to) return false;
          bool green = false;
          for (int y = from->second; y < to->second && !green; ++y)
            for (int x = from->first; x < to->first && !green; ++x) {
              const testing::Rgb c = shot->at(x, y);
              // Green must exceed red by more than 40 and blue by more than 20. The colour (38,
              // 162, 105) passes with 124 and 57; a grey has equal channels and fails, so an icon
              // drawn in the text colour does not count.
              green = c.g > c.r + 40 && c.g > c.b + 20;
            }
          if (!green) {
            why = "the check mark is not drawn";
            return false;
          }
          // Set before the check, so it is already right if the poll fails on the next line; after
          // a success the text is not printed.
          why = "the background is not " + std::string(dark ? "dark" : "light");
          // Samples one point near the lower left corner, 12 from the left edge and 16 above the
          // bottom. Until the theme switch is drawn it still has the old lightness, and the poll
          // goes on.
          return testing::looksDark(shot->at(12, window.get_height() - 16)) == dark;
        },
        20s);
    EXPECT_TRUE(drawn) << (dark ? "dark: " : "light: ") << why << ", last screenshot " << png;
  }

  std::shared_ptr<testing::FakeKeychain> keychain = std::make_shared<testing::FakeKeychain>();
  ActionHandlers handlers;
  StyleManager styleManager;
  // Built from styleManager, so it must stay declared after it: members are built in this order
  // and destroyed in reverse.
  AppearanceBinding binding{*app, styleManager};
};

TEST_F(AiAssistantTabGui, ThePanelsSettingsButtonOpensThisTabShownLightAndDark) {
  auto window = makeWindow(notes.write("Tide.md", "# Tide\n"), notes.str());
  window->set_default_size(1100, 700);
  window->presentWhenReady();
  // Both conditions are needed before input is sent: the window on screen and its editor loaded.
  ASSERT_TRUE(testing::spinUntil([&] { return window->get_mapped() && window->editor().isReady(); }, 30s));
  window->activate_action("win.toggle-assistant");
  Gtk::Widget* button = nullptr;
  ASSERT_TRUE(testing::spinUntil([&] {
    button = testing::findNamed(*window, "rt.assistant.settings");
    // A button can be mapped before it has a size, and a click needs a real area to aim at.
    return button && button->get_mapped() && button->get_width() > 0;
  }));
  EXPECT_TRUE(button->get_sensitive());
  ASSERT_TRUE(testing::focusAndClick(*window, *button));
  GtkWidget* settings = nullptr;
  // The assignment inside the condition keeps the window found by the successful poll for the
  // checks that follow.
  ASSERT_TRUE(testing::spinUntil([&] { return (settings = visibleSettings()) != nullptr; }));
  EXPECT_STREQ(adw_preferences_window_get_visible_page_name(ADW_PREFERENCES_WINDOW(settings)), "aiAssistant");
  // The visible page and the window's own panel state are checked separately, since one could
  // change without the other.
  EXPECT_EQ(window->panels().settingsTab(), PanelState::SettingsTab::aiAssistant);
  GtkWidget* warning = findIn(settings, ai_names::kPlainHttp);
  ASSERT_TRUE(warning);
  EXPECT_TRUE(gtk_widget_get_visible(warning)) << "the stored endpoint is plain http to another machine";

  // Both schemes use the settings window that is already open, so the second pass also shows that
  // it follows a live switch from light to dark.
  for (bool dark : {false, true}) {
    app->appearance().setTheme(dark ? core::AppTheme{core::AppTheme::Dark{}} : core::AppTheme{core::AppTheme::Light{}});
    // The theme choice and the resolved tokens are set in separate steps; the tokens follow the
    // new choice through this call.
    app->refreshResolvedTheme();
    screenshot(settings, dark);
  }
}

}  // namespace
}  // namespace wren::app
