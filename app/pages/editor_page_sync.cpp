#include "pages/editor_page_sync.hpp"

#include <algorithm>

#include "support/logger.hpp"
#include "pages/page_message.hpp"
#include "pages/script_values.hpp"

namespace wren::app {

namespace {

// A key still queued inside WebKit reaches the page after a question for its text, and an
// answer may let only one more through: the questions go on while the page keeps taking keys, so
// a burst of any length is waited for, and stop after this many rounds in which it took none.
constexpr int kRounds = 200;

}  // namespace

EditorPageSync::EditorPageSync(const EditorInputs& initial, EditorHostActions actions)
    : actions_(std::move(actions)),
      parent_(initial),
      pageText_(initial.text),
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
  const bool textChanged = !echoOfOlderTyping && inputs.text != pageText_.text();
  // New generations reach the page whatever the text: a page left on older ones would send
  // every later change with them, and each would be dropped as stale.
  if (documentChanged) {
    actions_.evaluate(textChanged ? newDocumentScript(inputs.text, inputs.documentGeneration)
                                  : startPositionScript(inputs.documentGeneration));
    if (externallyEdited) actions_.evaluate(editGenerationScript(inputs.externalEditGeneration));
  } else if (textChanged || externallyEdited) {
    // An equal text changes nothing on the page but its generation. Keys the page holds that
    // the window has not taken are typed again over the text: an outside edit that came in
    // between a key and its change must not drop the key. The window's text holds every change
    // this host has when it equals the page's text as held here; else only those it took.
    const int64_t taken = textChanged ? shown_->taken : lastChange_;
    actions_.evaluate(undoableTextScript(inputs.text, inputs.externalEditGeneration, taken));
  }
  if (textChanged) pageText_.assign(inputs.text);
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
    std::vector<PageEdit> edits;
    const auto number = numberField(body, "change");
    const auto units = numberField(body, "length");
    if (number && units && readEdits(body, edits)) {
      edited(edits, readGenerations(body), static_cast<int64_t>(*number), static_cast<size_t>(*units));
    } else if (readChange(body, text, generations)) {
      change(text, generations);
    }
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
  generations = readGenerations(body);
  return true;
}

namespace {

// A count or offset the page sent: a whole number from zero up.
std::optional<size_t> countValue(JSCValue* value) {
  if (!jsc_value_is_number(value)) return std::nullopt;
  const double number = jsc_value_to_double(value);
  if (!(number >= 0) || number > 9.0e15 || number != static_cast<double>(static_cast<int64_t>(number))) {
    return std::nullopt;
  }
  return static_cast<size_t>(number);
}

// One edit as the page sends it: [offset, length, text].
std::optional<PageEdit> pageEditOf(JSCValue* value) {
  if (!jsc_value_is_array(value)) return std::nullopt;
  JSCValue* parts[3];
  for (unsigned i = 0; i < 3; ++i) parts[i] = jsc_value_object_get_property_at_index(value, i);
  std::optional<PageEdit> edit;
  auto offset = countValue(parts[0]);
  auto length = countValue(parts[1]);
  auto text = stringValue(parts[2]);
  if (offset && length && text) edit = PageEdit{*offset, *length, std::move(*text)};
  for (JSCValue* part : parts) g_object_unref(part);
  return edit;
}

}  // namespace

bool EditorPageSync::readEdits(JSCValue* body, std::vector<PageEdit>& edits) {
  JSCValue* list = arrayField(body, "edits");
  if (!list) return false;
  JSCValue* length = jsc_value_object_get_property(list, "length");
  const auto count = countValue(length);
  bool read = count.has_value();
  for (size_t i = 0; read && i < *count; ++i) {
    JSCValue* item = jsc_value_object_get_property_at_index(list, static_cast<unsigned>(i));
    auto edit = pageEditOf(item);
    g_object_unref(item);
    if (edit) edits.push_back(std::move(*edit));
    read = edit.has_value();
  }
  g_object_unref(length);
  g_object_unref(list);
  return read;
}

EditorPageSync::Generations EditorPageSync::readGenerations(JSCValue* body) const {
  const auto document = numberField(body, "generation");
  const auto externalEdit = numberField(body, "editGeneration");
  return {document ? static_cast<int64_t>(*document) : built_.document,
          externalEdit ? static_cast<int64_t>(*externalEdit) : built_.externalEdit};
}

void EditorPageSync::keySent() {
  if (isReady_) ++keysSentSinceReady_;
}

void EditorPageSync::takeCurrentText(Task then) {
  if (!isReady_ || !actions_.evaluateForResult) {
    actions_.dispatchMain(std::move(then));
    return;
  }
  askForText(std::move(then), kRounds, -1);
}

void EditorPageSync::askForText(Task then, int attemptsLeft, double keysSeenBefore) {
  const uint64_t keysSent = keysSentSinceReady_;
  // The page's state outlives nothing of this host: a live `shown_` means a live host.
  std::weak_ptr<Shown> alive = shown_;
  // The page sends its text only when it has changed since the last change taken: a large note
  // is not copied across for every save.
  const int64_t known = resyncing_ ? -1 : lastChange_;
  actions_.evaluateForResult(currentTextScript(known), [this, alive, keysSent, attemptsLeft, keysSeenBefore, then](JSCValue* answer) mutable {
    if (!alive.lock()) return;
    if (!answer || !jsc_value_is_object(answer)) {
      actions_.dispatchMain(std::move(then));
      return;
    }
    const auto keysSeen = numberField(answer, "keys");
    const double seen = keysSeen.value_or(keysSeenBefore);
    const int attempts = seen > keysSeenBefore ? kRounds : attemptsLeft;
    if (keysSeen && *keysSeen < static_cast<double>(keysSent) && attempts > 1) {
      askForText(std::move(then), attempts - 1, seen);
      return;
    }
    if (!takeAnswer(answer, false) && attempts > 1) {
      resyncing_ = true;
      askForText(std::move(then), attempts - 1, seen);
      return;
    }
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

bool EditorPageSync::takeAnswer(JSCValue* answer, bool deliverAlways) {
  std::string text;
  Generations generations;
  const auto number = numberField(answer, "change");
  if (readChange(answer, text, generations)) {
    resyncing_ = false;
    if (number) lastChange_ = static_cast<int64_t>(*number);
    change(text, generations, deliverAlways);
    return true;
  }
  // Without its text the answer says the page shows the text held; its length must agree.
  const auto units = numberField(answer, "length");
  return !resyncing_ && number && static_cast<int64_t>(*number) == lastChange_ && units &&
         static_cast<size_t>(*units) == pageText_.units();
}

void EditorPageSync::resync() {
  // A host that cannot ask keeps checking each edit against the text it holds.
  if (resyncing_ || !actions_.evaluateForResult) return;
  resyncing_ = true;
  Log::editor.debug("Editor edits did not fit the text held: taking the page's text");
  std::weak_ptr<Shown> alive = shown_;
  actions_.evaluateForResult(currentTextScript(-1), [this, alive](JSCValue* answer) {
    if (!alive.lock() || !resyncing_) return;
    if (!answer || !jsc_value_is_object(answer) || !takeAnswer(answer, true)) resyncing_ = false;
  });
}

void EditorPageSync::edited(const std::vector<PageEdit>& edits, Generations generations, int64_t number,
                            size_t units) {
  // The whole text asked for holds these already.
  if (resyncing_ || number <= lastChange_) return;
  if (number != lastChange_ + 1) {
    resync();
    return;
  }
  lastChange_ = number;
  // Edits of a text the window has since replaced; the page may still show them where only its
  // generations were replaced, so its whole text is taken.
  if (generations != shown_->generations) {
    resync();
    return;
  }
  auto applied = pageText_.apply(edits);
  if (!applied || pageText_.units() != units) {
    resync();
    return;
  }
  Log::editor.debug("Editor change: " + std::to_string(pageText_.text().size()) + " bytes");
  ++shown_->undelivered;
  actions_.dispatchMain([this, edits = std::move(*applied), generations, number, weak = std::weak_ptr<Shown>(shown_)] {
    auto shown = weak.lock();
    if (!shown) return;
    --shown->undelivered;
    if (generations != shown->generations) return;
    if (number <= shown->wholeTextThrough) return;
    if (actions_.editText && actions_.editText(edits)) {
      shown->taken = number;
      return;
    }
    // The window takes the text held whole, which holds the edits still queued behind this one.
    shown->wholeTextThrough = lastChange_;
    shown->taken = lastChange_;
    if (actions_.setText) actions_.setText(pageText_.text());
  });
}

void EditorPageSync::change(const std::string& text, Generations generations, bool deliverAlways) {
  // The page's text of a document or outside edit it showed before: applied now it would replace
  // the text this window has since taken, and be saved as it.
  if (generations != shown_->generations) return;
  if (text == pageText_.text() && !deliverAlways) return;
  pageText_.assign(text);
  // Lets a watcher of the log (the start-up and keystroke benchmarks) see when the editor took a key.
  Log::editor.debug("Editor change: " + std::to_string(text.size()) + " bytes");
  ++shown_->undelivered;
  actions_.dispatchMain([setter = actions_.setText, text, generations, through = lastChange_,
                         weak = std::weak_ptr<Shown>(shown_)] {
    auto shown = weak.lock();
    if (!shown) return;
    --shown->undelivered;
    if (generations != shown->generations) return;
    shown->taken = std::max(shown->taken, through);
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

std::string EditorPageSync::currentTextScript(int64_t knownChange) {
  return "(window.wrenCurrentText ? window.wrenCurrentText(" + std::to_string(knownChange) + ") : null)";
}

std::string EditorPageSync::languageScript(bool isSvg) {
  return std::string("if (window.wrenSetDocumentLanguage) { window.wrenSetDocumentLanguage(") +
         (isSvg ? "'xml'" : "'markdown'") + "); }";
}

std::string EditorPageSync::editGenerationScript(int64_t externalEditGeneration) {
  return "window.wrenEditGeneration = " + std::to_string(externalEditGeneration) + ";";
}

std::string EditorPageSync::undoableTextScript(const std::string& text, int64_t externalEditGeneration,
                                              int64_t takenChange) {
  return editGenerationScript(externalEditGeneration) +
         " if (window.editor && window.replaceAllUndoable) { window.replaceAllUndoable(" + jsonArrayOfOne(text) +
         "[0], true, " + std::to_string(takenChange) + "); }";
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
