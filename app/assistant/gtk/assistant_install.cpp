#include "assistant/gtk/assistant_install.hpp"

#include "assistant/gtk/assistant_panel.hpp"
#include "assistant/window_assistant.hpp"
#include "shell/window_layout.hpp"

namespace wren::app {

std::shared_ptr<AiAssistantModel> installAssistant(WindowContext& window, const std::shared_ptr<EditorViewModel>& document,
                                                   AppModel& app, MainQueue& main, WorkerQueue& workers) {
  auto model = makeWindowAssistant(document, app, main, workers);
  std::weak_ptr<AiAssistantModel> weakModel = model;
  std::weak_ptr<EditorViewModel> weakDocument = document;
  PanelState& panels = window.panels;
  Gtk::Window& parent = window.window;
  window.content.registerPanel(
      {PanelState::ActivePane::aiAssistant, kAssistantDivider, "aiAssistantWidth", 350.0,
       [weakModel, weakDocument, &panels, &app, &parent]() -> std::unique_ptr<Gtk::Widget> {
         auto model = weakModel.lock();
         auto document = weakDocument.lock();
         if (!model || !document) return std::make_unique<Gtk::Box>();
         std::function<void()> openSettings;
         if (auto application = parent.get_application(); application && application->has_action("settings")) {
           openSettings = [application] { application->activate_action("settings"); };
         }
         return std::make_unique<AssistantPanel>(
             model, AssistantPanelHost{panels, app.appearance(),
                                       [core = document->core()](const std::string& markdown) {
                                         return core->convertAndSanitize(markdown);
                                       },
                                       [weakDocument](const std::string& text) {
                                         if (auto document = weakDocument.lock()) document->appendToDocument(text);
                                       },
                                       std::move(openSettings)});
       }});
  window.actions.on("win.toggle-assistant", [&panels] { panels.toggle(PanelState::ActivePane::aiAssistant); });
  window.actions.on("win.new-chat", [weakModel] {
    if (auto model = weakModel.lock()) model->newChat();
  });
  window.actions.on("win.stop-answer", [weakModel] {
    if (auto model = weakModel.lock()) model->stop();
  });
  return model;
}

}  // namespace wren::app
