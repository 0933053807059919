#include "pages/editor_page_sync.hpp"

#include "support/logger.hpp"
#include "pages/page_message.hpp"
#include "pages/script_values.hpp"

namespace wren::app {

EditorPageSync::EditorPageSync(const EditorInputs& initial, EditorHostActions actions)
    : actions_(std::move(actions)),
      parent_(initial),
      lastText_(initial.text),
      lastDocumentGeneration_(initial.documentGeneration),
      builtGeneration_(initial.documentGeneration) {}

void EditorPageSync::update(const EditorInputs& inputs) {
  parent_ = inputs;
  if (!isReady_) return;
  const bool generationChanged = inputs.documentGeneration != lastDocumentGeneration_;
  lastDocumentGeneration_ = inputs.documentGeneration;

  if (inputs.isSvg != lastIsSvg_) {
    lastIsSvg_ = inputs.isSvg;
    actions_.evaluate(languageScript(inputs.isSvg));
  }
  if (inputs.text != lastText_) {
    actions_.evaluate(generationChanged ? newDocumentScript(inputs.text, inputs.documentGeneration)
                                        : undoableTextScript(inputs.text));
    lastText_ = inputs.text;
  } else if (generationChanged) {
    actions_.evaluate(startPositionScript(inputs.documentGeneration));
  }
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
    if (auto text = stringField(body, "text")) {
      const auto generation = numberField(body, "generation");
      change(*text, generation ? static_cast<int64_t>(*generation) : builtGeneration_);
    }
  } else if (*type == "activeBlock") {
    std::optional<ActiveBlock> block;
    if (JSCValue* field = objectField(body, "block")) {
      auto blockType = stringField(field, "type");
      auto content = stringField(field, "content");
      if (blockType && content) block = ActiveBlock{*blockType, *content};
      g_object_unref(field);
    }
    actions_.dispatchMain([setter = actions_.setActiveBlock, block] {
      if (setter) setter(block);
    });
  } else if (*type == "pasteImage") {
    auto dataUrl = stringField(body, "dataUrl");
    if (!dataUrl) return;
    size_t marker = dataUrl->find("base64,");
    if (marker == std::string::npos) return;
    auto bytes = decodeBase64Strict(std::string_view(*dataUrl).substr(marker + 7));
    if (!bytes) return;
    actions_.dispatchMain([pasted = actions_.imagePasted, bytes = std::move(*bytes)] {
      if (pasted) pasted(bytes);
    });
  }
}

void EditorPageSync::ready() {
  isReady_ = true;
  Log::editor.debug("Editor page ready");
  lastIsSvg_ = parent_.isSvg;
  actions_.evaluate(languageScript(parent_.isSvg));
  // A document loaded while the page was starting is delivered now rather than on the next change.
  update(parent_);
  actions_.dispatchMain([pageReady = actions_.pageReady] {
    if (pageReady) pageReady();
  });
}

void EditorPageSync::change(const std::string& text, int64_t documentGeneration) {
  // The page's text of the document it showed before: applied now it would replace the text of
  // the document this window has since loaded, and be saved as that file.
  if (documentGeneration != lastDocumentGeneration_) return;
  if (text == lastText_) return;
  lastText_ = text;
  // Lets a watcher of the log (the start-up and keystroke benchmarks) see when the editor took a key.
  Log::editor.debug("Editor change: " + std::to_string(text.size()) + " bytes");
  actions_.dispatchMain([setter = actions_.setText, text] {
    if (setter) setter(text);
  });
}

void EditorPageSync::format(const std::string& prefix, const std::string& suffix) {
  actions_.evaluate(formatScript(prefix, suffix));
}

std::string EditorPageSync::languageScript(bool isSvg) {
  return std::string("if (window.wrenSetDocumentLanguage) { window.wrenSetDocumentLanguage(") +
         (isSvg ? "'xml'" : "'markdown'") + "); }";
}

std::string EditorPageSync::undoableTextScript(const std::string& text) {
  return "if (window.editor && window.replaceAllUndoable) { window.replaceAllUndoable(" + jsonArrayOfOne(text) +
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
