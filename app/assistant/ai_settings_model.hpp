// What the AI Assistant tab shows and does, over the window's assistant model and the process's
// key. The tab keeps no state: the provider settings are the assistant's, the key is AiKey's.
// Picking a provider applies its preset, saves at once and fetches its models; a model picked
// saves at once; the endpoint and the key save 0.5 s after the last change. No GTK.
#pragma once

#include <sigc++/sigc++.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assistant/ai_assistant_model.hpp"
#include "assistant/ai_key.hpp"

namespace wren::app {

namespace ai_settings_text {
inline constexpr char kLocalNote[] = "Runs entirely on your machine \u2014 nothing leaves it.";
inline constexpr char kKeySaved[] = "API key saved \u2014 enter a new value to replace it";
inline constexpr char kNoKey[] = "No API key stored";
inline constexpr char kKeyNotStored[] = "The API key could not be stored in the system keyring.";
inline constexpr char kKeyNotRemoved[] = "The API key could not be removed from the system keyring.";
inline constexpr char kKeyKeptNotSent[] = "Your saved API key is kept, but not sent to a local server.";
inline constexpr char kPlainHttp[] =
    "This endpoint uses plain http to another machine: your prompts and notes travel unencrypted, "
    "and no API key is sent to it. Use https, or a server on this machine.";
inline constexpr char kServerNote[] =
    "Note: The local Quenlo server typically runs on port 8181 of this machine, at /v1/chat/completions";
inline constexpr char kNoModel[] = "None";
}  // namespace ai_settings_text

struct AiSettingsView {
  enum class KeyArea { field, keptNotSent, empty };
  enum class KeyStatus { saved, missing, notStored, notRemoved };

  std::vector<std::string> providers;        // the presets' names, in the core's order
  std::optional<size_t> selectedProvider;    // none for a provider no preset carries
  bool local = false;                        // the local note is shown
  std::string endpoint;                      // as typed
  bool plainHttpWarning = false;
  std::vector<std::string> models;
  std::optional<size_t> selectedModel;
  bool canRefresh = true;                    // false while a fetch runs
  KeyArea keyArea = KeyArea::field;
  std::string key;                           // the field's text
  KeyStatus keyStatus = KeyStatus::missing;  // with the field only
};

// The status line's text.
const char* keyStatusText(AiSettingsView::KeyStatus status);

struct AiSettingsFacts {
  const std::vector<wrenfold_core::AiProviderPreset>& presets;
  const std::string& provider;
  const std::string& endpoint;
  const std::string& model;
  const std::vector<std::string>& availableModels;
  bool fetching;
  const std::string& key;
  AiKey::Typed typed;
};

AiSettingsView aiSettingsView(const AiSettingsFacts& facts);

class AiSettingsModel {
 public:
  struct Saves {
    std::function<void()> now;    // the window's preferences save
    std::function<void()> later;  // the same, 0.5 s after the last call
  };

  AiSettingsModel(std::shared_ptr<AiAssistantModel> assistant, AiKey& key, Saves saves);
  ~AiSettingsModel();
  AiSettingsModel(const AiSettingsModel&) = delete;
  AiSettingsModel& operator=(const AiSettingsModel&) = delete;

  AiSettingsView view() const;

  // The tab came on screen: its model list is fetched afresh.
  void shown();
  void chooseProvider(size_t row);
  void editEndpoint(const std::string& endpoint);
  void chooseModel(size_t row);
  // The user typed in the key field (an emptied field removes the stored key at the save).
  void editKey(const std::string& key);
  void refreshModels();

  // The view changed (assistant settings, model list, key or its storing).
  sigc::signal<void()> changed;

 private:
  // The host whose key the field shows: the endpoint's.
  std::string keyHost() const;

  std::shared_ptr<AiAssistantModel> assistant_;
  AiKey& key_;
  Saves saves_;
  std::vector<sigc::connection> connections_;
};

}  // namespace wren::app
