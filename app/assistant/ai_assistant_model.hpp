// The model behind one window's assistant panel: the conversation, the reply streaming into its
// last message, the planning/editing mode, the prompt history and the saved conversations.
// Every request has a generation: events of a stopped or superseded request are dropped on the
// main thread, so they never reach a later answer or another conversation. A finished reply's
// edit lands on the note as it stands then (see reply_edit.hpp). No GTK; main thread only.
#pragma once

#include <sigc++/sigc++.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assistant/assistant_ports.hpp"
#include "assistant/chat_message.hpp"
#include "assistant/prompt_history.hpp"
#include "support/main_queue.hpp"
#include "support/off_main.hpp"
#include "support/serial_queue.hpp"
#include "support/worker_queue.hpp"

namespace wren::app {

inline constexpr const char* kStoppedNote = "[Stopped by user]";
inline constexpr const char* kEditRefusedNote =
    "**Note:** The edit was not applied: the note changed while the answer was written.";
inline constexpr const char* kEditMatchedNothingNote =
    "**Note:** The suggested changes match nothing in the note, so nothing was changed.";
// The window shows another note than the one the request was made for.
std::string editForAnotherNoteNote(const std::string& noteName);

class AiAssistantModel : public std::enable_shared_from_this<AiAssistantModel> {
 public:
  struct Services {
    std::shared_ptr<AssistantBackend> backend;
    std::shared_ptr<AssistantDocument> document;
    MainQueue& main;
    WorkerQueue& workers;  // working out edits, loading and saving conversations
  };

  static std::shared_ptr<AiAssistantModel> create(Services services);
  ~AiAssistantModel();

  // Provider settings, as the preferences hold them; the endpoint as typed (saved trimmed).
  const std::string& aiProvider() const { return aiProvider_; }
  const std::string& aiEndpoint() const { return aiEndpoint_; }
  const std::string& aiModel() const { return aiModel_; }
  void setAiProvider(const std::string& provider);
  void setAiEndpoint(const std::string& endpoint);
  void setAiModel(const std::string& model);
  // The preset's provider, endpoint and model; saves nothing.
  void applyPreset(const wrenfold_core::AiProviderPreset& preset);
  void reloadSettings();
  const std::vector<wrenfold_core::AiProviderPreset>& presets() const { return presets_; }
  // The first preset of the provider named, or none.
  const wrenfold_core::AiProviderPreset* selectedPreset() const;
  std::optional<std::string> effectiveApiKey() const;
  // The provider settings into a preferences record being saved (never the key).
  void fillPreferences(wrenfold_core::AiConfig& config);
  // Preferences another window saved: taken unless this window has an edit not saved yet.
  void takeSavedSettings(const wrenfold_core::AiConfig& config);
  // Puts the settings into every save of `saving` and takes those of every `saved` record, until
  // the model goes.
  void followPreferences(sigc::signal<void(wrenfold_core::UserPreferences&)>& saving,
                         sigc::signal<void(const wrenfold_core::UserPreferences&)>& saved);

  // The provider's models, fetched in the background; a list always belongs to the provider
  // shown: one fetched for a provider left meanwhile is dropped, and the new one is asked.
  const std::vector<std::string>& availableModels() const { return availableModels_; }
  bool isFetchingModels() const { return fetchingModels_; }
  // Does nothing while a fetch runs.
  void fetchModels();

  const std::vector<UIChatMessage>& chatMessages() const { return messages_; }
  bool isAiResponding() const { return responding_; }
  bool isPlanningMode() const { return planning_; }
  void setPlanningMode(bool planning);
  const PromptHistory& promptHistory() const { return history_; }
  const std::vector<wrenfold_core::ChatSessionMeta>& chatSessions() const { return sessions_; }
  const std::optional<std::string>& activeSessionId() const { return activeSessionId_; }
  void reloadChatSessions();

  // A prompt of white space only sends nothing. The panel sends only while no reply runs.
  void send(const std::string& prompt);
  void stop();
  // Stops any reply and returns to an empty, unsaved conversation.
  void newChat();
  // Stops any reply first: its events never reach the loaded conversation.
  void loadSession(const std::string& id);
  void saveCurrentSession();

  // Any published field changed.
  sigc::signal<void()> changed;

 private:
  explicit AiAssistantModel(Services services);

  // A model list as it came back, with the provider it was asked of.
  struct ModelList {
    std::string provider;
    std::optional<std::vector<std::string>> models;
    std::string failure;
  };

  void endRequest();
  void takeToken(const std::string& token);
  void followModeSwitch(const std::string& reply);
  void finishReply(const std::string& reply, uint64_t generation);
  void landReplyEdit(const std::optional<struct ReplyEdit>& edit, const std::string& reply);
  void takeDocumentEdit(const std::string& content);
  // The reply's edit was for a note the window no longer shows: says so instead.
  bool refuseEditForAnotherNote(const std::string& reply);
  void failReply(const wrenfold_core::AiStreamError& error);
  void appendToLastMessage(const std::string& text);
  void takeModels(const ModelList& list);

  Services services_;
  std::string aiProvider_;
  std::string aiEndpoint_;
  std::string aiModel_;
  std::vector<wrenfold_core::AiProviderPreset> presets_;
  // An endpoint typed and not saved yet: another window's save does not replace it.
  bool unsavedEndpoint_ = false;
  std::vector<std::string> availableModels_;
  bool fetchingModels_ = false;
  std::vector<UIChatMessage> messages_;
  bool responding_ = false;
  bool planning_ = true;
  PromptHistory history_;
  std::vector<wrenfold_core::ChatSessionMeta> sessions_;
  std::optional<std::string> activeSessionId_;
  // The running request; every send and stop makes the one before stale. The atomic copy of its
  // generation lets a request still queued behind the note's hand-over see that it was stopped
  // before it started.
  LatestRequest requests_;
  std::shared_ptr<std::atomic<uint64_t>> liveGeneration_ = std::make_shared<std::atomic<uint64_t>>(0);
  // The note the running request carried, and which note it was.
  std::string sentText_;
  NoteIdentity sentNote_;
  LatestRequest loads_;
  std::vector<sigc::connection> preferenceLinks_;
  SerialQueue saves_{services_.workers};
};

}  // namespace wren::app
