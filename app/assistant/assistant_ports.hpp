// What the assistant model reaches outside itself: the core (its stream, presets and chat store)
// and the window's note. Tests drive the model through fakes of both.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wrenfold_core/wrenfold_core.hpp"

namespace wren::app {

class AssistantBackend {
 public:
  virtual ~AssistantBackend() = default;
  virtual std::vector<wrenfold_core::AiProviderPreset> presets() = 0;
  virtual wrenfold_core::AiConfig storedConfig() = 0;
  // Returns at once; the request's events reach `callback` on a thread the core runs it on.
  // A newer request or cancel() ends it without a completion.
  virtual void ask(std::vector<wrenfold_core::ChatMessage> messages, bool isPlanningMode,
                   std::optional<std::string> apiKey, std::shared_ptr<wrenfold_core::AiStreamCallback> callback) = 0;
  virtual void cancel() = 0;
  // The provider's model names; waits for the network, so never on the main thread. Throws
  // WrenError with a sentence that never holds the key.
  virtual std::vector<std::string> listModels(const std::string& provider, const std::string& endpoint,
                                              const std::optional<std::string>& apiKey) = 0;
  virtual std::vector<wrenfold_core::ChatSessionMeta> chatSessions() = 0;
  // Both throw WrenError.
  virtual wrenfold_core::ChatSession loadChat(const std::string& id) = 0;
  virtual void saveChat(const wrenfold_core::ChatSession& chat) = 0;
};

// Which note a window shows: a saved note by its path, an untitled one by the load that made it.
struct NoteIdentity {
  std::optional<std::string> path;
  int64_t generation = 0;
  std::string name;  // as the user knows it: the file name, or "Untitled"

  bool sameNote(const NoteIdentity& other) const {
    return path || other.path ? path == other.path : generation == other.generation;
  }
};

class AssistantDocument {
 public:
  virtual ~AssistantDocument() = default;
  // The note on screen.
  virtual std::string text() = 0;
  virtual NoteIdentity shownNote() = 0;
  // Replaces the note on screen as one step of the editor's undo.
  virtual void replaceText(const std::string& text) = 0;
  // Runs `ask` (on any thread) once the core holds the note on screen: the core sends the
  // session's note with the request.
  virtual void whenCoreHoldsText(std::function<void()> ask) = 0;
  // The key typed in the settings for the host of `endpoint` (the process's, from the keyring).
  virtual std::string typedApiKey(const std::string& endpoint) = 0;
  // Writes the window's preferences now (the provider settings among them).
  virtual void savePreferences() = 0;
};

}  // namespace wren::app
