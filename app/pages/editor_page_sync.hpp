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
#include <vector>

#include "pages/active_block.hpp"
#include "pages/page_text.hpp"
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
  // The page's edits since the text last given, by byte offsets; false when they do not fit the
  // window's text, which then takes the page's whole text instead. Without it every change
  // arrives through `setText`.
  std::function<bool(const std::vector<TextEdit>& edits)> editText;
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
  // The same, with the text it now shows (nothing changes on the page when it is equal). The page
  // types its changes after `takenChange`, which the window had not taken, again over the text.
  static std::string undoableTextScript(const std::string& text, int64_t externalEditGeneration, int64_t takenChange);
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
  // Answers the page's generations, how many key presses it has seen since ready and the number
  // of its last change; its text too unless that number is `knownChange`.
  static std::string currentTextScript(int64_t knownChange);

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
    // The last change in a whole text the window took out of turn: edits up to it are in it.
    int64_t wholeTextThrough = 0;
    // The page's last change the window has taken.
    int64_t taken = 0;
  };

  // A change is the page's text of the generations it names (none: the ones it was built with).
  // One posted before the page had a newer document or outside edit is dropped, on arrival or,
  // if the window replaced the text while it waited on the main queue, on delivery.
  void change(const std::string& text, Generations generations, bool deliverAlways = false);
  // The page's edits numbered `number`, leaving a text of `units` UTF-16 units. Anything that does
  // not follow on from the text held (a number skipped, a place or length that does not match)
  // takes the page's whole text instead.
  void edited(const std::vector<PageEdit>& edits, Generations generations, int64_t number, size_t units);
  // Asks the page for its whole text, which replaces the one held.
  void resync();
  // Takes a current-text answer: its text if it carries one, else whether it agrees with the
  // text held.
  bool takeAnswer(JSCValue* answer, bool deliverAlways);
  // Queues `task` on the main queue, to run only if this host is still there by then.
  void postWhileAlive(Task task);
  void askForText(Task then, int attemptsLeft, double keysSeenBefore);
  // Reads a "change" body or the current-text answer: text and generations.
  bool readChange(JSCValue* body, std::string& text, Generations& generations) const;
  static bool readEdits(JSCValue* body, std::vector<PageEdit>& edits);
  Generations readGenerations(JSCValue* body) const;

  EditorHostActions actions_;
  EditorInputs parent_;
  PageText pageText_;
  // The number of the page's last change taken, and whether its whole text has been asked for.
  int64_t lastChange_ = 0;
  bool resyncing_ = false;
  std::optional<EditorTheme> lastTheme_;
  std::optional<double> lastFontSize_;
  bool isReady_ = false;
  std::shared_ptr<Shown> shown_ = std::make_shared<Shown>();
  Generations built_;
  bool lastIsSvg_ = false;
  uint64_t keysSentSinceReady_ = 0;
};

}  // namespace wren::app
