// What the editor web view's host sends to the editor page and takes from it: the page holds the
// window's text, theme, font size and language; its edits, cursor block and pasted images come
// back. Free of GTK so that it runs headless in tests.
#pragma once

#include <jsc/jsc.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "pages/active_block.hpp"
#include "support/scheduler.hpp"

namespace wren::app {

struct EditorTheme {
  bool isDark = false;
  std::string editorBg;
  std::string editorLineHighlight;
  std::string editorCursor;
  std::string editorSelection;
  bool operator==(const EditorTheme&) const = default;
};

struct EditorInputs {
  std::string text;
  EditorTheme theme;
  double fontSize = 14;
  int64_t documentGeneration = 0;
  // Raised for each text that replaces the editor's from outside (the assistant, a merge).
  int64_t externalEditGeneration = 0;
  bool isSvg = false;
};

struct EditorHostActions {
  std::function<void(const std::string& script)> evaluate;
  // Blocks that change window state run later on the main queue, never inside a page callback.
  std::function<void(Task)> dispatchMain;
  std::function<void(const std::string& text)> setText;
  std::function<void(const std::optional<ActiveBlock>& block)> setActiveBlock;
  std::function<void(const std::string& bytes)> imagePasted;
  // The page has started and taken the window's inputs.
  std::function<void()> pageReady;
  // Evaluates and hands back the script's value (null when it failed); the value lives only
  // during the call.
  std::function<void(const std::string& script, std::function<void(JSCValue*)> done)> evaluateForResult;
};

class EditorPageSync {
 public:
  // `initial` is what the page is built with.
  EditorPageSync(const EditorInputs& initial, EditorHostActions actions);

  void update(const EditorInputs& inputs);
  // A body posted to the "monacoEditor" handler.
  void receive(JSCValue* body);
  // Wraps the editor's selection in `prefix` and `suffix` (a format command, or a pasted image's
  // markup). Only this window's actions send it, so no other window's editor is touched.
  void format(const std::string& prefix, const std::string& suffix);

  bool isReady() const { return isReady_; }

  // A key press sent to the page; counted so that the page's text can be known to hold it.
  void keySent();
  // Runs `then` on the main queue once the page's text as it is now, every key sent to it
  // included, has reached the window through the usual change path. Before the page is ready
  // the window's text is the text, and `then` is queued at once.
  void takeCurrentText(Task then);

  static std::string languageScript(bool isSvg);
  // Tells the page the external-edit generation it now shows, which its changes carry back.
  static std::string editGenerationScript(int64_t externalEditGeneration);
  // The same, with the text it now shows (nothing changes on the page when it is equal).
  static std::string undoableTextScript(const std::string& text, int64_t externalEditGeneration);
  // Both tell the page the document generation it now shows, which its changes carry back.
  static std::string newDocumentScript(const std::string& text, int64_t documentGeneration);
  static std::string startPositionScript(int64_t documentGeneration);
  static std::string themeScript(const EditorTheme& theme);
  static std::optional<std::string> fontSizeScript(double size);
  static std::string formatScript(const std::string& prefix, const std::string& suffix);
  // Types `text` at the caret as the keyboard would.
  static std::string typeTextScript(const std::string& text);
  // `typed` stands at the start of the page's text, typed there before the page was ready: it
  // becomes an edit the user can undo, with the caret after it.
  static std::string typedAheadScript(const std::string& typed);
  // Answers the page's text, its generations and how many key presses it has seen since ready.
  static const char* currentTextScript();

 private:
  void ready();
  struct Generations {
    int64_t document = 0;
    int64_t externalEdit = 0;
    bool operator==(const Generations&) const = default;
  };
  // What the page has sent that the window has not yet taken, and the generations the page was
  // last given; shared with the deliveries waiting on the main queue.
  struct Shown {
    Generations generations;
    int undelivered = 0;
  };

  // A change is the page's text of the generations it names (none: the ones it was built with).
  // One posted before the page had a newer document or outside edit is dropped, on arrival or,
  // if the window replaced the text while it waited on the main queue, on delivery.
  void change(const std::string& text, Generations generations);
  // Queues `task` on the main queue, to run only if this host is still there by then.
  void postWhileAlive(Task task);
  void askForText(Task then, int attemptsLeft);
  // Reads a "change" body or the current-text answer: text and generations.
  bool readChange(JSCValue* body, std::string& text, Generations& generations) const;

  EditorHostActions actions_;
  EditorInputs parent_;
  std::string lastText_;
  std::optional<EditorTheme> lastTheme_;
  std::optional<double> lastFontSize_;
  bool isReady_ = false;
  std::shared_ptr<Shown> shown_ = std::make_shared<Shown>();
  Generations built_;
  bool lastIsSvg_ = false;
  uint64_t keysSentSinceReady_ = 0;
};

}  // namespace wren::app
