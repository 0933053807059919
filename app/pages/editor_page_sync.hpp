// What the editor web view's host sends to the editor page and takes from it: the page holds the
// window's text, theme, font size and language; its edits, cursor block and pasted images come
// back. Free of GTK so that it runs headless in tests.
#pragma once

#include <jsc/jsc.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "document/active_block.hpp"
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
};

class EditorPageSync {
 public:
  // `initial` is what the page is built with.
  EditorPageSync(const EditorInputs& initial, EditorHostActions actions);

  void update(const EditorInputs& inputs);
  // A body posted to the "monacoEditor" handler.
  void receive(JSCValue* body);
  // A format command for this editor (the caller checks that its window is the key window).
  void format(const std::string& prefix, const std::string& suffix);

  bool isReady() const { return isReady_; }

  static std::string languageScript(bool isSvg);
  static std::string undoableTextScript(const std::string& text);
  // Both tell the page the document generation it now shows, which its changes carry back.
  static std::string newDocumentScript(const std::string& text, int64_t documentGeneration);
  static std::string startPositionScript(int64_t documentGeneration);
  static std::string themeScript(const EditorTheme& theme);
  static std::optional<std::string> fontSizeScript(double size);
  static std::string formatScript(const std::string& prefix, const std::string& suffix);

 private:
  void ready();
  // A change is the page's text of the document generation it names (none: the one it was built
  // with); one of an earlier document, posted before the page had the new one, is dropped.
  void change(const std::string& text, int64_t documentGeneration);

  EditorHostActions actions_;
  EditorInputs parent_;
  std::string lastText_;
  std::optional<EditorTheme> lastTheme_;
  std::optional<double> lastFontSize_;
  bool isReady_ = false;
  int64_t lastDocumentGeneration_ = 0;
  int64_t builtGeneration_ = 0;
  bool lastIsSvg_ = false;
};

}  // namespace wren::app
