// The version diff page: older text left, newer text right, in a read-only diff view.
(function () {
  'use strict';
  var page = wrenCodePage.start('WRENDiffBridge');
  var config = window.__wrenDiffConfig || {};

  wrenCodePage.loadEditor(function (monaco) {
    window.wrenApplyTheme = function (colors) {
      monaco.editor.defineTheme('customTheme', wrenCodePage.themeData(colors || {}, [
        ['diffEditor.insertedLineBackground', 'insertedLineBg'],
        ['diffEditor.removedLineBackground', 'removedLineBg'],
        ['diffEditor.insertedTextBackground', 'insertedTextBg'],
        ['diffEditor.removedTextBackground', 'removedTextBg'],
      ]));
      monaco.editor.setTheme('customTheme');
    };
    window.wrenApplyTheme(config.theme);

    var oldModel = monaco.editor.createModel(typeof config.oldText === 'string' ? config.oldText : '', 'markdown');
    var newModel = monaco.editor.createModel(typeof config.newText === 'string' ? config.newText : '', 'markdown');
    var diffEditor = monaco.editor.createDiffEditor(document.getElementById('container'), wrenCodePage.editorOptions({
      theme: 'customTheme',
      automaticLayout: true,
      fontSize: wrenCodePage.fontSize(config.fontSize, 14),
      renderSideBySide: true,
      readOnly: true,
      originalEditable: false,
      minimap: { enabled: false },
      wordWrap: 'on',
      scrollBeyondLastLine: false,
      lineDecorationsWidth: 10,
      lineNumbersMinChars: 5,
      wordBasedSuggestions: 'off',
    }));
    diffEditor.setModel({ original: oldModel, modified: newModel });
    window.diffEditor = diffEditor;

    window.wrenSetTexts = function (oldText, newText) {
      if (!window.diffEditor || !oldModel || !newModel) return;
      if (oldText !== null && oldText !== undefined) oldModel.setValue(oldText);
      if (newText !== null && newText !== undefined) newModel.setValue(newText);
    };
    window.wrenSetFontSize = function (size) {
      diffEditor.updateOptions({ fontSize: Number(size) });
    };
    page.post({ type: 'ready' });
  });
})();
