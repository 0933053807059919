// No code editor page changes a note's characters of its own accord: line and paragraph
// separators stay, and no page asks to remove them. The page's confirm answers yes, as a user
// clicking the offered button would.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { build, recordingBridge, load, waitFor, sent, assetBase } = require('./support/pages.js');

const NOTE = 'one\u2028two\nthree\u2029four\n';
const agreeingConfirm = 'window.__prompts = []; window.confirm = function (m) { window.__prompts.push(String(m)); return true; };';
const settle = (ms) => new Promise((r) => setTimeout(r, ms));
// What the page asked, as plain data of this realm.
const prompts = (window) => JSON.parse(JSON.stringify(window.__prompts));

const opened = [];
async function open(request, bridge) {
  const html = build(Object.assign({ assetBase, bridgeScript: recordingBridge(bridge) + agreeingConfirm }, request));
  const { window } = await load(html);
  await waitFor(() => sent(window, 'ready').length, { what: 'ready' });
  opened.push(window);
  return window;
}

// Types at the end of the first line, then gives the editor time to look at the text.
async function edit(editor) {
  editor.setPosition({ lineNumber: 1, column: editor.getModel().getLineMaxColumn(1) });
  editor.trigger('keyboard', 'type', { text: '!' });
  await settle(300);
}

test('line and paragraph separators stay in every code editor', async (t) => {
  await t.test('merge result', async () => {
    const hunks = [{ kind: 'conflict', baseStart: 0, baseLen: 1, yoursStart: 0, yoursLen: 1, diskStart: 0, diskLen: 1,
                     resultStart: 0, resultLen: 1 }];
    const session = { base: 'x\n', yours: NOTE, onDisk: 'y\n', initialResult: NOTE, hunks, diskSha256: 'ab', conflictCount: 1 };
    const window = await open({ build: 'merge', session, fontSize: 12, theme: {} }, 'WRENMergeBridge');
    await edit(window.wrenResultEditor);
    assert.deepStrictEqual(prompts(window), []);
    assert.strictEqual(JSON.parse(window.wrenMergeState()).result, 'one\u2028two!\nthree\u2029four\n');
  });

  await t.test('editor', async () => {
    const window = await open({ build: 'editor', initialText: NOTE, fontSize: 12, theme: {} }, 'WRENEditorBridge');
    await edit(window.editor);
    assert.deepStrictEqual(prompts(window), []);
    assert.strictEqual(window.editor.getValue(), 'one\u2028two!\nthree\u2029four\n');
  });

  await t.test('diff, both sides', async () => {
    const window = await open({ build: 'diff', oldText: NOTE, newText: 'zero\u2028' + NOTE, fontSize: 12, theme: {} },
                              'WRENDiffBridge');
    await settle(300);
    const { original, modified } = window.diffEditor.getModel();
    assert.deepStrictEqual(prompts(window), []);
    assert.deepStrictEqual([original.getValue(), modified.getValue()], [NOTE, 'zero\u2028' + NOTE]);
    for (const side of [window.diffEditor.getOriginalEditor(), window.diffEditor.getModifiedEditor()]) {
      assert.strictEqual(side.getOption(window.monaco.editor.EditorOption.unusualLineTerminators), 'off');
    }
  });
  // The code editor's timers would keep the test process alive.
  opened.forEach((window) => window.close());
});
