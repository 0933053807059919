/*
 * Wires the assistant into a window: it builds the model, hands the window a factory for the
 * panel, two actions and a settings page, then gives the model to the window's parts. The panel
 * factory, the actions and the page factory hold the model weakly and lock it when they run, so a
 * late call finds it gone instead of keeping it alive. The AI key is looked up when the settings
 * page is built, so installAppAssistant() has to have run by then for the page to be made.
 */
#include "assistant/gtk/assistant_install.hpp"

#include "assistant/ai_key.hpp"

#include "assistant/gtk/assistant_panel.hpp"
#include "assistant/window_assistant.hpp"
#include "assistant/gtk/ai_assistant_page.hpp"

namespace wren::app {

void installAssistant(WindowContext& window) {
  const std::shared_ptr<EditorViewModel>& document = window.document;
  AppModel& app = window.app;
  auto model = makeWindowAssistant(document, app, window.main, window.workers);
  std::weak_ptr<AiAssistantModel> weakModel = model;
  std::weak_ptr<EditorViewModel> weakDocument = document;
  PanelState& panels = window.panels;
  Gtk::Window& parent = window.window;
  window.addPanel(
      {PanelState::ActivePane::aiAssistant, PanelSide::trailing, {220, 500, true}, "aiAssistantWidth", 350.0,
       "win.toggle-assistant",
       [weakModel, weakDocument, &panels, &app, &parent]() -> std::unique_ptr<Gtk::Widget> {
         auto model = weakModel.lock();
         auto document = weakDocument.lock();
         // The factory owes the window a widget, so an empty box takes the panel's place once the
         // model or the document is gone.
         if (!model || !document) return std::make_unique<Gtk::Box>();
         // Without the settings action (a window outside the app) the panel offers no settings.
         std::function<void()> openSettings;
         if (auto application = parent.get_application(); application && application->has_action("settings")) {
           openSettings = [application] { application->activate_action("settings"); };
         }
         return std::make_unique<AssistantPanel>(
             model, AssistantPanelHost{panels, app.appearance(),
                                       [core = document->core()](const std::string& markdown) {
                                         // The lambda owns its own copy of the core pointer, so
                                         // rendering does not depend on the document still being
                                         // there.
                                         return core->convertAndSanitize(markdown);
                                       },
                                       [weakDocument](const std::string& text) {
                                         if (auto document = weakDocument.lock()) document->appendToDocument(text);
                                       },
                                       std::move(openSettings)});
       }});
  window.actions.on("win.new-chat", [weakModel] {
    if (auto model = weakModel.lock()) model->newChat();
  });
  window.actions.on("win.stop-answer", [weakModel] {
    if (auto model = weakModel.lock()) model->stop();
  });
  window.settings.addPage([weakModel, &app](const SettingsHost& host) -> std::unique_ptr<SettingsPage> {
    auto model = weakModel.lock();
    AiKey* key = app.parts().find<AiKey>();
    if (!model || !key) return nullptr;
    return std::make_unique<AiAssistantPage>(host, model, *key);
  });
  // The weak pointers above do not keep the model alive; the window's parts do from here on.
  window.parts.add(std::move(model));
}

void installAppAssistant(AppContext& context) { context.app.parts().add(std::make_shared<AiKey>(context.app.keychain())); }

}  // namespace wren::app
