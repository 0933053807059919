#include "pages/editor_page_sync.hpp"

#include "support/logger.hpp"
#include "pages/page_message.hpp"
#include "pages/script_values.hpp"

namespace wren::app {

EditorPageSync::EditorPageSync(const EditorInputs& initial, EditorHostActions actions)
    : actions_(std::move(actions)),
      parent_(initial),
      lastText_(initial.text),
      built_{initial.documentGeneration, initial.externalEditGeneration} {
  shown_->generations = built_;
}

void EditorPageSync::update(const EditorInputs& inputs) {
  parent_ = inputs;
  if (!isReady_) return;
  Generations& shown = shown_->generations;
  const bool documentChanged = inputs.documentGeneration != shown.document;
  const bool externallyEdited = inputs.externalEditGeneration != shown.externalEdit;
  shown = {inputs.documentGeneration, inputs.externalEditGeneration};

  if (inputs.isSvg != lastIsSvg_) {
    lastIsSvg_ = inputs.isSvg;
    actions_.evaluate(languageScript(inputs.isSvg));
  }
  // While changes of the page wait on the main queue, the window's text is older than the
  // page's: sent back, it would undo keys the user has typed since.
  const bool echoOfOlderTyping = shown_->undelivered > 0 && !documentChanged && !externallyEdited;
  const bool textChanged = inputs.text != lastText_ && !echoOfOlderTyping;
  // New generations reach the page whatever the text: a page left on older ones would send
  // every later change with them, and each would be dropped as stale.
  if (documentChanged) {
    actions_.evaluate(textChanged ? newDocumentScript(inputs.text, inputs.documentGeneration)
                                  : startPositionScript(inputs.documentGeneration));
    if (externallyEdited) actions_.evaluate(editGenerationScript(inputs.externalEditGeneration));
  } else if (textChanged || externallyEdited) {
    // An equal text changes nothing on the page but its generation.
    actions_.evaluate(undoableTextScript(inputs.text, inputs.externalEditGeneration));
  }
  if (textChanged) lastText_ = inputs.text;
  if (!lastTheme_ || *lastTheme_ != inputs.theme) {
    actions_.evaluate(themeScript(inputs.theme));
    lastTheme_ = inputs.theme;
  }
  if (!lastFontSize_ || *lastFontSize_ != inputs.fontSize) {
    if (auto script = fontSizeScript(inputs.fontSize)) {
      actions_.evaluate(*script);
      lastFontSize_ = inputs.fontSize;
    }
  }
}

void EditorPageSync::receive(JSCValue* body) {
  auto type = stringField(body, "type");
  if (!type) return;
  if (*type == "ready") {
    ready();
  } else if (*type == "change") {
    std::string text;
    Generations generations;
    if (readChange(body, text, generations)) change(text, generations);
  } else if (*type == "activeBlock") {
    std::optional<ActiveBlock> block;
    if (JSCValue* field = objectField(body, "block")) {
      auto blockType = stringField(field, "type");
      auto content = stringField(field, "content");
      if (blockType && content) block = ActiveBlock{*blockType, *content};
      g_object_unref(field);
    }
    postWhileAlive([setter = actions_.setActiveBlock, block] {
      if (setter) setter(block);
    });
  } else if (*type == "pasteImage") {
    auto dataUrl = stringField(body, "dataUrl");
    if (!dataUrl) return;
    size_t marker = dataUrl->find("base64,");
    if (marker == std::string::npos) return;
    auto bytes = decodeBase64Strict(std::string_view(*dataUrl).substr(marker + 7));
    if (!bytes) return;
    postWhileAlive([pasted = actions_.imagePasted, bytes = std::move(*bytes)] {
      if (pasted) pasted(bytes);
    });
  }
}

void EditorPageSync::postWhileAlive(Task task) {
  // The window behind the actions may close before the task runs; its host goes with it.
  actions_.dispatchMain([task = std::move(task), alive = std::weak_ptr<Shown>(shown_)] {
    if (alive.lock()) task();
  });
}

bool EditorPageSync::readChange(JSCValue* body, std::string& text, Generations& generations) const {
  auto found = stringField(body, "text");
  if (!found) return false;
  text = std::move(*found);
  const auto document = numberField(body, "generation");
  const auto externalEdit = numberField(body, "editGeneration");
  generations = {document ? static_cast<int64_t>(*document) : built_.document,
                 externalEdit ? static_cast<int64_t>(*externalEdit) : built_.externalEdit};
  return true;
}

void EditorPageSync::keySent() {
  if (isReady_) ++keysSentSinceReady_;
}

void EditorPageSync::takeCurrentText(Task then) {
  // A key still queued inside WebKit reaches the page after the question; each answer lets one
  // more through, so a few rounds catch up with any burst a user can type.
  constexpr int kRounds = 200;
  if (!isReady_ || !actions_.evaluateForResult) {
    actions_.dispatchMain(std::move(then));
    return;
  }
  askForText(std::move(then), kRounds);
}

void EditorPageSync::askForText(Task then, int attemptsLeft) {
  const uint64_t keysSent = keysSentSinceReady_;
  // The page's state outlives nothing of this host: a live `shown_` means a live host.
  std::weak_ptr<Shown> alive = shown_;
  actions_.evaluateForResult(currentTextScript(), [this, alive, keysSent, attemptsLeft, then](JSCValue* answer) mutable {
    if (!alive.lock()) return;
    std::string text;
    Generations generations;
    if (!answer || !jsc_value_is_object(answer) || !readChange(answer, text, generations)) {
      actions_.dispatchMain(std::move(then));
      return;
    }
    const auto keysSeen = numberField(answer, "keys");
    if (keysSeen && *keysSeen < static_cast<double>(keysSent) && attemptsLeft > 1) {
      askForText(std::move(then), attemptsLeft - 1);
      return;
    }
    change(text, generations);
    actions_.dispatchMain(std::move(then));
  });
}

void EditorPageSync::ready() {
  isReady_ = true;
  keysSentSinceReady_ = 0;
  Log::editor.debug("Editor page ready");
  lastIsSvg_ = parent_.isSvg;
  actions_.evaluate(languageScript(parent_.isSvg));
  // A document loaded while the page was starting is delivered now rather than on the next change.
  update(parent_);
  postWhileAlive([pageReady = actions_.pageReady] {
    if (pageReady) pageReady();
  });
}

void EditorPageSync::change(const std::string& text, Generations generations) {
  // The page's text of a document or outside edit it showed before: applied now it would replace
  // the text this window has since taken, and be saved as it.
  if (generations != shown_->generations) return;
  if (text == lastText_) return;
  lastText_ = text;
  // Lets a watcher of the log (the start-up and keystroke benchmarks) see when the editor took a key.
  Log::editor.debug("Editor change: " + std::to_string(text.size()) + " bytes");
  ++shown_->undelivered;
  actions_.dispatchMain([setter = actions_.setText, text, generations, weak = std::weak_ptr<Shown>(shown_)] {
    auto shown = weak.lock();
    if (!shown) return;
    --shown->undelivered;
    if (generations != shown->generations) return;
    if (setter) setter(text);
  });
}

void EditorPageSync::format(const std::string& prefix, const std::string& suffix) {
  actions_.evaluate(formatScript(prefix, suffix));
}

std::string EditorPageSync::typeTextScript(const std::string& text) {
  return "if (window.editor) { window.editor.trigger('keyboard', 'type', { text: " + jsonArrayOfOne(text) +
         "[0] }); }";
}

std::string EditorPageSync::typedAheadScript(const std::string& typed) {
  return "if (window.wrenTakeTypedAhead) { window.wrenTakeTypedAhead(" + jsonArrayOfOne(typed) + "[0]); }";
}

const char* EditorPageSync::currentTextScript() {
  return "(window.wrenCurrentText ? window.wrenCurrentText() : null)";
}

std::string EditorPageSync::languageScript(bool isSvg) {
  return std::string("if (window.wrenSetDocumentLanguage) { window.wrenSetDocumentLanguage(") +
         (isSvg ? "'xml'" : "'markdown'") + "); }";
}

std::string EditorPageSync::editGenerationScript(int64_t externalEditGeneration) {
  return "window.wrenEditGeneration = " + std::to_string(externalEditGeneration) + ";";
}

std::string EditorPageSync::undoableTextScript(const std::string& text, int64_t externalEditGeneration) {
  return editGenerationScript(externalEditGeneration) +
         " if (window.editor && window.replaceAllUndoable) { window.replaceAllUndoable(" + jsonArrayOfOne(text) +
         "[0]); }";
}

std::string EditorPageSync::newDocumentScript(const std::string& text, int64_t documentGeneration) {
  return "if (window.editor) { var __wrenNewText = " + jsonArrayOfOne(text) +
         "[0]; window.editor.setValue(__wrenNewText); } " + startPositionScript(documentGeneration);
}

std::string EditorPageSync::startPositionScript(int64_t documentGeneration) {
  return "window.wrenDocumentGeneration = " + std::to_string(documentGeneration) +
         "; if (window.editor) { window.editor.setPosition({ lineNumber: 1, column: 1 }); "
         "window.editor.setScrollTop(0); }";
}

std::string EditorPageSync::themeScript(const EditorTheme& theme) {
  return std::string("if (window.monaco) { window.monaco.editor.defineTheme('customTheme', { base: ") +
         (theme.isDark ? "'vs-dark'" : "'vs'") +
         ", inherit: true, rules: [], colors: { 'editor.background': " + quotedShortText(theme.editorBg) +
         ", 'editor.lineHighlightBackground': " + quotedShortText(theme.editorLineHighlight) +
         ", 'editorCursor.foreground': " + quotedShortText(theme.editorCursor) +
         ", 'editor.selectionBackground': " + quotedShortText(theme.editorSelection) +
         " } }); window.monaco.editor.setTheme('customTheme'); }";
}

std::optional<std::string> EditorPageSync::fontSizeScript(double size) {
  auto number = scriptNumber(size);
  if (!number) return std::nullopt;
  return "if (window.editor) { window.editor.updateOptions({ fontSize: " + *number + " }); }";
}

std::string EditorPageSync::formatScript(const std::string& prefix, const std::string& suffix) {
  return "if (window.formatMarkdown) { window.formatMarkdown(" + quotedShortText(prefix) + ", " +
         quotedShortText(suffix) + "); }";
}

}  // namespace wren::app
