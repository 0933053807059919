// The diff page built by the core, on the real code editor's diff view.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { build, recordingBridge, load, waitFor, sent, assetBase, HOSTILE, pageFaults } = require('./support/pages.js');

const theme = { isDark: false, success: '#22aa55', error: '#ff4d4d', editorBg: '#fafafa' };

test('diff page', async (t) => {
  const html = build({ build: 'diff', oldText: 'same\nold\n', newText: HOSTILE, fontSize: 13.5, theme, assetBase,
                       bridgeScript: recordingBridge('WRENDiffBridge') });
  const { window, errors } = await load(html);
  await waitFor(() => sent(window, 'ready').length, { what: 'ready' });
  const diff = window.diffEditor;
  const { original, modified } = diff.getModel();
  const eol = (model, text) => text.replace(/\r\n|\r|\n/g, model.getEOL());

  await t.test('shows both texts side by side', async () => {
    assert.deepStrictEqual(pageFaults(errors), []);
    assert.strictEqual(original.getValue(), 'same\nold\n');
    assert.strictEqual(window.__wrenDiffConfig.newText, HOSTILE);
    assert.strictEqual(modified.getValue(), eol(modified, HOSTILE));
    assert.strictEqual(window.__pwned, undefined);
    assert.strictEqual(diff.getModifiedEditor().getOption(window.monaco.editor.EditorOption.fontSize), 13.5);
    assert.strictEqual(diff.getModifiedEditor().getOption(window.monaco.editor.EditorOption.readOnly), true);
  });

  await t.test('a null side is left untouched, a text replaces its side', () => {
    const left = diff.getOriginalEditor();
    left.setScrollTop(0);
    const versionBefore = original.getVersionId();
    window.eval(build({ build: 'diffSetTexts', newText: 'new </script>\n' }));
    assert.strictEqual(original.getVersionId(), versionBefore);
    assert.strictEqual(modified.getValue(), 'new </script>\n');
    window.eval(build({ build: 'diffSetTexts', oldText: 'older' }));
    assert.strictEqual(original.getValue(), 'older');
    assert.strictEqual(modified.getValue(), 'new </script>\n');
  });

  await t.test('the font size and theme snippets reach the view', () => {
    window.eval(build({ build: 'diffFontSize', fontSize: 0 }));
    assert.strictEqual(diff.getModifiedEditor().getOption(window.monaco.editor.EditorOption.fontSize), 16);
    const defined = [];
    const defineTheme = window.monaco.editor.defineTheme;
    window.monaco.editor.defineTheme = (name, data) => { defined.push([name, data]); return defineTheme(name, data); };
    window.eval(build({ build: 'diffTheme', theme }));
    assert.strictEqual(defined.length, 1);
    assert.strictEqual(defined[0][0], 'customTheme');
    assert.deepStrictEqual(JSON.parse(JSON.stringify(defined[0][1])), {
      base: 'vs', inherit: true, rules: [],
      colors: { 'editor.background': '#fafafa', 'diffEditor.insertedLineBackground': '#22aa551a',
                'diffEditor.removedLineBackground': '#ff4d4d1a', 'diffEditor.insertedTextBackground': '#22aa5566',
                'diffEditor.removedTextBackground': '#ff4d4d66' },
    });
    window.monaco.editor.defineTheme = defineTheme;
  });

  await t.test('the diff is computed without workers', async () => {
    window.eval(build({ build: 'diffSetTexts', oldText: 'a\nb\nc\n', newText: 'a\nB\nc\n' }));
    const changes = () => JSON.parse(JSON.stringify(diff.getLineChanges() || []))
      .map((c) => [c.originalStartLineNumber, c.originalEndLineNumber, c.modifiedStartLineNumber, c.modifiedEndLineNumber]);
    await waitFor(() => JSON.stringify(changes()) === '[[2,2,2,2]]', { what: 'the line change of the new texts' });
  });
  window.close();
});
