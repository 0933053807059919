/*
 * Carries one conversation from prompt to saved session. send() opens a new generation in
 * requests_ and hands the request to the backend; the stream's closures post each event back to
 * the main thread, where tokens grow the last message and a finished reply may change the note.
 * endRequest() closes the generation. requests_ and liveGeneration_ have to move together, since
 * queued work compares the atomic copy while main-thread events are checked against requests_.
 * Provider settings and model lists take a separate path, from the backend or the preference
 * signals into fields that changed announces.
 */
#include "assistant/ai_assistant_model.hpp"

#include <algorithm>
#include <chrono>

#include "assistant/assistant_settings.hpp"
#include "assistant/chat_naming.hpp"
#include "assistant/reply_edit.hpp"
#include "assistant/stream_handler.hpp"
#include "support/logger.hpp"
#include "support/text_trim.hpp"

namespace wren::app {

namespace core = wrenfold_core;

std::string editForAnotherNoteNote(const std::string& noteName) {
  return "**Note:** This edit was for " + noteName +
         ", which this window no longer shows, so no note was changed. Open " + noteName + " and ask again.";
}

// The constructor is private, which rules out make_shared; a shared_ptr must own the model because
// send() and the background work use weak_from_this() and shared_from_this().
std::shared_ptr<AiAssistantModel> AiAssistantModel::create(Services services) {
  return std::shared_ptr<AiAssistantModel>(new AiAssistantModel(std::move(services)));
}

AiAssistantModel::AiAssistantModel(Services services) : services_(std::move(services)) {
  presets_ = services_.backend->presets();
  reloadSettings();
  reloadChatSessions();
}

AiAssistantModel::~AiAssistantModel() {
  // The slots capture a bare this, and the signals belong to the caller, so a link left connected
  // could call into a destroyed model.
  for (auto& link : preferenceLinks_) link.disconnect();
}

void AiAssistantModel::followPreferences(sigc::signal<void(core::UserPreferences&)>& saving,
                                         sigc::signal<void(const core::UserPreferences&)>& saved) {
  preferenceLinks_.push_back(saving.connect([this](core::UserPreferences& prefs) { fillPreferences(prefs.aiConfig); }));
  preferenceLinks_.push_back(saved.connect([this](const core::UserPreferences& prefs) { takeSavedSettings(prefs.aiConfig); }));
}

void AiAssistantModel::reloadSettings() {
  const core::AiConfig config = services_.backend->storedConfig();
  aiProvider_ = config.provider;
  aiEndpoint_ = config.endpoint;
  aiModel_ = config.model;
  changed.emit();
}

void AiAssistantModel::setAiProvider(const std::string& provider) {
  if (provider == aiProvider_) return;
  aiProvider_ = provider;
  // The list belonged to the provider left.
  availableModels_.clear();
  changed.emit();
}

void AiAssistantModel::setAiEndpoint(const std::string& endpoint) {
  if (endpoint == aiEndpoint_) return;
  aiEndpoint_ = endpoint;
  // Set only here, for typed text: applyPreset() and takeSavedSettings() write aiEndpoint_
  // directly and leave the flag alone.
  unsavedEndpoint_ = true;
  changed.emit();
}

void AiAssistantModel::setAiModel(const std::string& model) {
  if (model == aiModel_) return;
  aiModel_ = model;
  changed.emit();
}

void AiAssistantModel::applyPreset(const core::AiProviderPreset& preset) {
  setAiProvider(preset.provider);
  aiEndpoint_ = preset.endpoint;
  aiModel_ = preset.defaultModel;
  changed.emit();
}

const core::AiProviderPreset* AiAssistantModel::selectedPreset() const {
  return app::selectedPreset(presets_, aiProvider_);
}

void AiAssistantModel::fillPreferences(core::AiConfig& config) {
  config.provider = aiProvider_;
  config.endpoint = trimWhitespace(aiEndpoint_);
  config.model = aiModel_;
  unsavedEndpoint_ = false;
}

void AiAssistantModel::takeSavedSettings(const core::AiConfig& config) {
  if (unsavedEndpoint_) return;
  // Compares the trimmed endpoint because that is what fillPreferences() saves: a field holding
  // "host/v1 " matches a record holding "host/v1", so the typed text is not rewritten.
  if (config.provider == aiProvider_ && config.endpoint == trimWhitespace(aiEndpoint_) && config.model == aiModel_) return;
  setAiProvider(config.provider);
  aiEndpoint_ = config.endpoint;
  aiModel_ = config.model;
  changed.emit();
}

void AiAssistantModel::fetchModels() {
  if (fetchingModels_) return;
  fetchingModels_ = true;
  runEveryOffMain(
      services_.workers, services_.main, shared_from_this(),
      [backend = services_.backend, provider = aiProvider_, endpoint = trimWhitespace(aiEndpoint_),
       key = effectiveApiKey()] {
        ModelList list{provider, std::nullopt, {}};
        try {
          list.models = backend->listModels(provider, endpoint, key);
        } catch (const core::WrenError& error) {
          list.failure = error.what();
        }
        return list;
      },
      [](AiAssistantModel& self, const ModelList& list) { self.takeModels(list); });
  changed.emit();
}

void AiAssistantModel::takeModels(const ModelList& list) {
  // Cleared before the provider check: the retry below would otherwise return at once, as did any
  // fetch asked for while this one ran.
  fetchingModels_ = false;
  const std::optional<std::vector<std::string>>& models = list.models;
  if (list.provider != aiProvider_) {
    Log::ai.debug("a model list for a provider no longer chosen was dropped");
    fetchModels();
    return;
  }
  if (!models) {
    Log::ai.error("fetchModels failed: " + list.failure);
  } else if (!models->empty()) {
    availableModels_ = *models;
    // A chosen model the list lacks gives way to the first one: with "b" chosen and a list of "a",
    // "c", the model becomes "a" and is saved. An empty list changes neither.
    if (std::find(models->begin(), models->end(), aiModel_) == models->end()) {
      aiModel_ = models->front();
      services_.document->savePreferences();
    }
  }
  changed.emit();
}

void AiAssistantModel::reloadChatSessions() {
  sessions_ = services_.backend->chatSessions();
  changed.emit();
}

std::optional<std::string> AiAssistantModel::effectiveApiKey() const {
  return app::effectiveApiKey(presets_, aiProvider_, services_.document->typedApiKey(trimWhitespace(aiEndpoint_)));
}

void AiAssistantModel::setPlanningMode(bool planning) {
  if (planning_ == planning) return;
  planning_ = planning;
  changed.emit();
}

void AiAssistantModel::send(const std::string& prompt) {
  const std::string trimmed = trimWhitespace(prompt);
  if (trimmed.empty()) return;
  std::optional<std::string> key = effectiveApiKey();
  history_.record(trimmed);
  messages_.push_back(makeChatMessage(core::Role::user, trimmed));
  // Built before the empty assistant message is added, so that placeholder is not among the
  // messages sent.
  std::vector<core::ChatMessage> request = toRequestMessages(messages_);
  messages_.push_back(makeChatMessage(core::Role::assistant, ""));
  responding_ = true;
  const uint64_t generation = requests_.begin();
  // Has to be stored before the hand-over below is queued, or its closure could find an older
  // number and never ask.
  liveGeneration_->store(generation);
  // Snapshot of the note and its identity, compared when an edit arrives to tell whether the note
  // has changed or another one is shown.
  sentText_ = services_.document->text();
  sentNote_ = services_.document->shownNote();

  // Called on the request's thread: each event goes to the main thread, and is dropped there
  // once a newer request or a stop has made this one stale.
  auto onMain = [weak = weak_from_this(), &main = services_.main, &requests = requests_, generation](auto apply) {
    postIfCurrent(main, weak, requests, generation, std::move(apply));
  };
  auto handler = std::make_shared<StreamHandler>(StreamHandler::Closures{
      [onMain](const std::string& token) { onMain([token](AiAssistantModel& model) { model.takeToken(token); }); },
      [onMain](const std::string& content) {
        onMain([content](AiAssistantModel& model) { model.takeDocumentEdit(content); });
      },
      [onMain, generation](const std::string& reply) {
        // The generation goes along because finishReply() makes a second trip through a worker and
        // has to be checked again on return.
        onMain([reply, generation](AiAssistantModel& model) { model.finishReply(reply, generation); });
      },
      [onMain](const core::AiStreamError& error) {
        onMain([error](AiAssistantModel& model) { model.failReply(error); });
      },
  });
  // The closure owns the backend, the atomic and the request, so it needs nothing from the model
  // when it runs.
  services_.document->whenCoreHoldsText([backend = services_.backend, live = liveGeneration_, generation,
                                         request = std::move(request), planning = planning_, key = std::move(key),
                                         handler = std::move(handler)]() mutable {
    // Stopped before the note reached the core: the request never starts.
    if (live->load() != generation) return;
    backend->ask(std::move(request), planning, std::move(key), std::move(handler));
  });
  changed.emit();
}

void AiAssistantModel::endRequest() {
  responding_ = false;
  requests_.invalidate();
  // Publishes the number left by the invalidation: a send() closure still queued finds it
  // different from its own, and stop() predicts it as current() + 1.
  liveGeneration_->store(requests_.current());
}

void AiAssistantModel::takeToken(const std::string& token) {
  if (messages_.empty()) return;
  std::string& content = messages_.back().content;
  content += token;
  // Searches the whole message, not just the token, since the closing tag can be split between two
  // tokens.
  if (content.find("</switch_mode>") != std::string::npos) followModeSwitch(content);
  changed.emit();
}

void AiAssistantModel::followModeSwitch(const std::string& reply) {
  const std::string mode = core::parseModeSwitchBlock(reply);
  if (mode == "EXECUTION" && planning_) planning_ = false;
  if (mode == "PLANNING" && !planning_) planning_ = true;
}

void AiAssistantModel::finishReply(const std::string& reply, uint64_t generation) {
  if (refuseEditForAnotherNote(reply)) {
    endRequest();
    saveCurrentSession();
    changed.emit();
    return;
  }
  // The request stays open while the edit is worked out, so a stop or a newer prompt in that time
  // makes the generation stale and the result is dropped. The note's text is read here, on the
  // main thread.
  runOffMainIfCurrent(
      services_.workers, services_.main, shared_from_this(), requests_, generation,
      [reply, sent = sentText_, noteNow = services_.document->text()] { return replyEdit(reply, sent, noteNow); },
      [reply](AiAssistantModel& self, const std::optional<ReplyEdit>& edit) { self.landReplyEdit(edit, reply); });
}

void AiAssistantModel::landReplyEdit(const std::optional<ReplyEdit>& edit, const std::string& reply) {
  // The note may have been left while the edit was worked out.
  if (refuseEditForAnotherNote(reply)) {
    endRequest();
    saveCurrentSession();
    changed.emit();
    return;
  }
  endRequest();
  if (edit) {
    // The text is read again because typing may have gone on while the worker used the earlier
    // copy.
    const EditLanding landing = landEdit(*edit, reply, services_.document->text());
    if (landing.newText) services_.document->replaceText(*landing.newText);
    if (landing.refused) appendToLastMessage(kEditRefusedNote);
    if (landing.unmatched) appendToLastMessage(kEditMatchedNothingNote);
  }
  saveCurrentSession();
  changed.emit();
}

bool AiAssistantModel::refuseEditForAnotherNote(const std::string& reply) {
  // A reply without an edit passes even when the window shows another note: there is nothing to
  // refuse.
  if (services_.document->shownNote().sameNote(sentNote_) || !replyCarriesEdit(reply)) return false;
  appendToLastMessage(editForAnotherNoteNote(sentNote_.name));
  return true;
}

// Handles an edit the stream delivers as an event of its own, as the note's whole new text. The
// request is left open: finishReply() or failReply() closes it.
void AiAssistantModel::takeDocumentEdit(const std::string& content) {
  if (!services_.document->shownNote().sameNote(sentNote_)) {
    appendToLastMessage(editForAnotherNoteNote(sentNote_.name));
    changed.emit();
    return;
  }
  const EditLanding landing =
      landEdit(ReplyEdit{ReplyEdit::Kind::wholeNote, content, sentText_}, "", services_.document->text());
  if (landing.newText) services_.document->replaceText(*landing.newText);
  if (landing.refused) {
    appendToLastMessage(kEditRefusedNote);
    changed.emit();
  }
}

void AiAssistantModel::failReply(const core::AiStreamError& error) {
  if (messages_.empty()) return;
  Log::ai.error("askAssistant failed: " + error.message);
  messages_.back().content += kErrorLead + error.message;
  endRequest();
  saveCurrentSession();
  changed.emit();
}

void AiAssistantModel::appendToLastMessage(const std::string& text) {
  if (messages_.empty()) return;
  std::string& content = messages_.back().content;
  // With "Done" already there, the text follows after a blank line; an empty message becomes the
  // text alone.
  content += content.empty() ? text : "\n\n" + text;
}

void AiAssistantModel::stop() {
  services_.backend->cancel();
  // A request still on its way to the core is ended there too, in order with the requests
  // sent after this stop.
  services_.document->whenCoreHoldsText([backend = services_.backend, live = liveGeneration_,
                                         stopped = requests_.current() + 1] {
    if (live->load() == stopped) backend->cancel();
  });
  if (responding_ && !messages_.empty() && messages_.back().role == core::Role::assistant) {
    appendToLastMessage(kStoppedNote);
  }
  // Comes after the check above, which still needs responding_.
  endRequest();
  changed.emit();
}

void AiAssistantModel::newChat() {
  // Comes first because it may write the stopped note into the last message, and it makes queued
  // events stale before the messages are cleared.
  stop();
  messages_.clear();
  activeSessionId_.reset();
  changed.emit();
}

void AiAssistantModel::saveCurrentSession() {
  if (messages_.empty()) return;
  if (!activeSessionId_) activeSessionId_ = newMessageId();
  core::ChatSession chat{*activeSessionId_, chatSessionName(messages_), 0, toCoreMessages(messages_)};
  // Goes through the serial queue, not straight to the shared workers, so that an earlier copy of
  // the conversation cannot be written after a later one.
  runEveryOffMain(
      saves_, services_.main, shared_from_this(),
      [backend = services_.backend, chat = std::move(chat)]() -> std::optional<core::ChatSessionMeta> {
        try {
          backend->saveChat(chat);
        } catch (const core::WrenError& error) {
          Log::chat.error(std::string("Failed to save session: ") + error.what());
          return std::nullopt;
        }
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
            std::chrono::system_clock::now().time_since_epoch()).count();
        // A clock set before 1970 counts negative, say -5; the clamp makes it 0 instead of a huge
        // unsigned number.
        return core::ChatSessionMeta{chat.id, chat.name, static_cast<uint64_t>(std::max<int64_t>(seconds, 0))};
      },
      [](AiAssistantModel& self, const std::optional<core::ChatSessionMeta>& saved) {
        if (!saved) return;
        // Drops the old row first, so a conversation saved again moves to the top and is listed
        // once.
        std::erase_if(self.sessions_, [&](const core::ChatSessionMeta& meta) { return meta.id == saved->id; });
        self.sessions_.insert(self.sessions_.begin(), *saved);
        self.changed.emit();
      });
}

void AiAssistantModel::loadSession(const std::string& id) {
  stop();
  using Loaded = std::optional<core::ChatSession>;
  runLatestOffMain(
      services_.workers, services_.main, shared_from_this(), loads_,
      [backend = services_.backend, id]() -> Loaded {
        try {
          return backend->loadChat(id);
        } catch (const core::WrenError& error) {
          Log::chat.error(std::string("Failed to load session: ") + error.what());
          return std::nullopt;
        }
      },
      [](AiAssistantModel& self, Loaded loaded) {
        // After a failed load the conversation on screen stays, though its reply was stopped.
        if (!loaded) return;
        // A prompt sent while the conversation was loading belongs to the one it was sent in.
        if (self.responding_) self.stop();
        self.activeSessionId_ = loaded->id;
        self.messages_ = fromCoreMessages(loaded->messages);
        self.changed.emit();
      });
}

}  // namespace wren::app
