/*
 * Ties the assistant model to one window through two adapters. One passes questions, model lists
 * and saved chats to the core and the document's session; the other reads and edits the note and
 * looks up the typed key. makeWindowAssistant() builds both, hands them to the model and links it
 * to the saving of preferences.
 */
#include "assistant/window_assistant.hpp"

#include "assistant/ai_key.hpp"
#include "settings/preferences_model.hpp"

namespace wren::app {

namespace core = wrenfold_core;

namespace {

// Owns shares in the core and the session, so its calls still have something to work on after the
// window's view model is gone.
class CoreAssistantBackend final : public AssistantBackend {
 public:
  CoreAssistantBackend(std::shared_ptr<core::WrenCore> core, std::shared_ptr<core::DocumentSession> session)
      : core_(std::move(core)), session_(std::move(session)) {}

  std::vector<core::AiProviderPreset> presets() override { return core_->aiProviderPresets(); }
  core::AiConfig storedConfig() override {
    core::AiConfig config = core_->getPreferences().aiConfig;
    // A key found in the preferences is not passed on with the configuration; requests get theirs
    // through the apiKey argument instead.
    config.apiKey.reset();
    return config;
  }
  void ask(std::vector<core::ChatMessage> messages, bool isPlanningMode, std::optional<std::string> apiKey,
           std::shared_ptr<core::AiStreamCallback> callback) override {
    session_->askAssistantStream(messages, isPlanningMode, apiKey, callback);
  }
  void cancel() override { session_->cancelAssistantStream(); }
  std::vector<std::string> listModels(const std::string& provider, const std::string& endpoint,
                                      const std::optional<std::string>& apiKey) override {
    return core_->listModels(provider, endpoint, apiKey);
  }
  std::vector<core::ChatSessionMeta> chatSessions() override { return core_->getChatSessions(); }
  core::ChatSession loadChat(const std::string& id) override { return core_->loadChatSession(id); }
  void saveChat(const core::ChatSession& chat) override { core_->saveChatSession(chat); }

 private:
  std::shared_ptr<core::WrenCore> core_;
  std::shared_ptr<core::DocumentSession> session_;
};

// Holds the window weakly and locks it for each call. Once it is gone, reads give empty values and
// edits do nothing, so the model needs no test of its own.
class WindowDocument final : public AssistantDocument {
 public:
  WindowDocument(std::weak_ptr<EditorViewModel> window, AppModel& app) : window_(std::move(window)), app_(app) {}

  std::string text() override {
    auto window = window_.lock();
    return window ? window->markdownText() : std::string();
  }
  NoteIdentity shownNote() override {
    auto window = window_.lock();
    if (!window) return {};
    return {window->documentPath(), window->documentGeneration(), window->documentFileName()};
  }
  void replaceText(const std::string& text) override {
    if (auto window = window_.lock()) window->applyExternalEdit(text);
  }
  void whenCoreHoldsText(std::function<void()> ask) override {
    // If the window is gone, ask is dropped without being called, so a caller cannot count on it
    // to run.
    if (auto window = window_.lock()) window->whenSessionHoldsText(std::move(ask));
  }
  std::string typedApiKey(const std::string& endpoint) override {
    AiKey* key = app_.parts().find<AiKey>();
    // The key is looked up by what aiKeyHost() makes of the endpoint, so endpoints with the same
    // result share one key.
    return key ? key->value(aiKeyHost(endpoint)) : std::string();
  }
  void savePreferences() override {
    if (auto window = window_.lock()) PreferencesModel::of(app_).save(window->preferencesPart());
  }

 private:
  std::weak_ptr<EditorViewModel> window_;
  AppModel& app_;
};

}  // namespace

// The window must not be null. Its core and session are fetched once, here, and the backend keeps
// that pair for as long as it lives.
std::shared_ptr<AiAssistantModel> makeWindowAssistant(const std::shared_ptr<EditorViewModel>& window, AppModel& app,
                                                      MainQueue& main, WorkerQueue& workers) {
  auto model = AiAssistantModel::create({std::make_shared<CoreAssistantBackend>(window->core(), window->session()),
                                         std::make_shared<WindowDocument>(window, app), main, workers});
  // Saves carry this window's provider settings; saves of other windows reach this assistant, so
  // its next request goes to the provider chosen there.
  model->followPreferences(window->preferencesSaving, PreferencesModel::of(app).saved);
  return model;
}

}  // namespace wren::app
