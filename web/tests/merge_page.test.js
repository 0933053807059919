// The merge page built by the core, driven like a user through its buttons, keys and result
// editor, and read back through wrenMergeState.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { build, recordingBridge, load, waitFor, sent, assetBase, HOSTILE, pageFaults } = require('./support/pages.js');

const H = HOSTILE + '\n';
const hunk = (kind, base, yours, disk, result) => ({ kind, baseStart: base[0], baseLen: base[1], yoursStart: yours[0],
  yoursLen: yours[1], diskStart: disk[0], diskLen: disk[1], resultStart: result[0], resultLen: result[1] });
const session = (base, yours, onDisk, initialResult, hunks) =>
  ({ base, yours, onDisk, initialResult, hunks, diskSha256: 'ab', conflictCount: hunks.filter((h) => h.kind === 'conflict').length });

// b changed on both sides (a conflict); d deleted on disk only.
const main = session('a\nb\nc\nd\ne\n' + H, 'a\nY\nc\nd\ne\n' + H, 'a\nD\nc\ne\n' + H, 'a\nY\nc\ne\n' + H,
  [hunk('conflict', [1, 1], [1, 1], [1, 1], [1, 1]), hunk('onDisk', [3, 1], [3, 1], [3, 0], [3, 0])]);

test('merge page', async (t) => {
  const html = build({ build: 'merge', session: main, fontSize: 12, assetBase, bridgeScript: recordingBridge('WRENMergeBridge'),
                       theme: { accent: '#3366ff', success: '#33cc33', error: '#ff4d4d', textMuted: '#888888' } });
  const { window, errors } = await load(html);
  await waitFor(() => sent(window, 'ready').length, { what: 'ready' });
  const doc = window.document;
  const result = window.wrenResultEditor;
  const state = () => JSON.parse(window.wrenMergeState());
  const settle = () => new Promise((r) => setTimeout(r, 20));
  const click = (id) => doc.getElementById(id).dispatchEvent(new window.MouseEvent('click', { bubbles: true }));
  const type = async (line, column, text) => {
    result.setPosition({ lineNumber: line, column });
    result.trigger('keyboard', 'type', { text });
    await settle();
  };
  const undo = async () => { result.trigger('keyboard', 'undo'); await settle(); };
  const redo = async () => { result.trigger('keyboard', 'redo'); await settle(); };
  const show = (s) => { window.wrenSetSession(JSON.parse(JSON.stringify(s)), false); };

  await t.test('shows the session with its one conflict open', () => {
    assert.deepStrictEqual(pageFaults(errors), []);
    const s = state();
    assert.strictEqual(s.count, '1 conflict left');
    assert.strictEqual(s.applyDisabled, true);
    assert.strictEqual(s.current, 0);
    const eol = (text) => text.replace(/\r\n/g, '\n');
    assert.deepStrictEqual(s.panes, { yours: eol(main.yours), base: eol(main.base), disk: eol(main.onDisk) });
    assert.strictEqual(s.result, eol(main.initialResult));
    assert.strictEqual(window.__pwned, undefined);
    assert.deepStrictEqual(sent(window, 'state').pop(), { type: 'state', conflicts_left: 1, current_hunk: 0 });
    assert.strictEqual(getComputedStyleVar(window, '--yours-bg'), '#3366ff29');
  });

  await t.test('typing in a conflict resolves it, undo unresolves it, its edge does not', async () => {
    await type(2, 2, 'Z');
    assert.deepStrictEqual([state().resolved[0], state().count, state().applyDisabled], [true, 'No conflicts left', false]);
    await undo();
    assert.deepStrictEqual([state().resolved[0], state().count], [false, '1 conflict left']);
    await type(2, 1, 'E');
    assert.strictEqual(state().resolved[0], false, 'typed before the region');
    await undo();
    assert.strictEqual(state().result, 'a\nY\nc\ne\n' + H.replace(/\r\n/g, '\n'));
  });

  await t.test('takes stand until undone and come back on redo; a take elsewhere leaves the count', async () => {
    click('take-disk');
    assert.deepStrictEqual([state().resolved[0], state().result.split('\n')[1]], [true, 'D']);
    await undo();
    assert.deepStrictEqual([state().resolved[0], state().result.split('\n')[1]], [false, 'Y']);
    await redo();
    assert.deepStrictEqual([state().resolved[0], state().result.split('\n')[1]], [true, 'D']);
    click('next');
    assert.strictEqual(state().current, 1);
    window.dispatchEvent(new window.KeyboardEvent('keydown', { key: '1', ctrlKey: true }));
    assert.strictEqual(state().result.split('\n').slice(0, 5).join('\n'), 'a\nD\nc\nd\ne');
    assert.strictEqual(state().conflictsLeft, 0);
    click('next');
    assert.strictEqual(state().current, 0, 'moving past the last hunk wraps');
    window.dispatchEvent(new window.KeyboardEvent('keydown', { key: 'ArrowUp', altKey: true }));
    assert.strictEqual(state().current, 1);
  });

  await t.test('an empty conflict region grows when typed into', async () => {
    show(session('x\ny', 'x\n', 'x\nz', 'x\n', [hunk('conflict', [1, 1], [1, 0], [1, 1], [1, 0])]));
    assert.strictEqual(state().count, '1 conflict left');
    await type(2, 1, 'q');
    assert.strictEqual(state().resolved[0], true);
  });

  await t.test('take both puts a line break between texts that lack one', () => {
    show(session('x\nb', 'x\nY', 'x\nD', 'x\nY', [hunk('conflict', [1, 1], [1, 1], [1, 1], [1, 1])]));
    click('take-both-yours');
    assert.strictEqual(state().result, 'x\nY\nD');
    click('take-both-disk');
    assert.strictEqual(state().result, 'x\nD\nY');
  });

  await t.test('a fresh session keeps the choices of unchanged hunks, in order', () => {
    const twice = [hunk('conflict', [1, 1], [1, 1], [1, 1], [1, 1]), hunk('conflict', [3, 1], [3, 1], [3, 1], [3, 1])];
    show(session('p\nb\nq\nb\nr\n', 'p\nY\nq\nY\nr\n', 'p\nD\nq\nD\nr\n', 'p\nY\nq\nY\nr\n', twice));
    click('take-disk');
    click('next');
    click('take-both-yours');
    assert.strictEqual(state().result, 'p\nD\nq\nY\nD\nr\n');
    const fresh = session('p\nb\nq\nb\nr\n', 'p\nY\nq\nY\nR1\n', 'p\nD\nq\nD\nR2\n', 'p\nY\nq\nY\nR1\n',
      twice.concat([hunk('conflict', [4, 1], [4, 1], [4, 1], [4, 1])]));
    window.eval(build({ build: 'mergeSetSession', session: fresh }));
    const s = state();
    assert.strictEqual(s.result, 'p\nD\nq\nY\nD\nR1\n');
    assert.deepStrictEqual(s.resolved, [true, true, false]);
    assert.strictEqual(s.current, 2);
  });

  await t.test('apply is posted once until the host refuses it', () => {
    show(session('x\n', 'y\n', 'x\n', 'y\n', [hunk('yours', [0, 1], [0, 1], [0, 1], [0, 1])]));
    window.__sent.length = 0;
    click('apply');
    click('apply');
    assert.deepStrictEqual(sent(window, 'apply'), [{ type: 'apply', result: 'y\n' }]);
    assert.strictEqual(state().applyDisabled, true);
    window.eval(build({ build: 'mergeApplyFailed', message: 'The file "x" changed </script>\nagain', canRefresh: true }));
    const s = state();
    assert.deepStrictEqual([s.notice, s.refreshShown, s.applyDisabled], ['The file "x" changed </script>\nagain', true, false]);
    click('refresh');
    click('cancel');
    click('apply');
    assert.deepStrictEqual(sent(window).filter((m) => m.type !== 'state' && m.type !== 'error').map((m) => m.type),
      ['apply', 'refresh', 'cancel', 'apply']);
  });

  await t.test('below 700 px only the chosen pane shows', () => {
    window.innerWidth = 699;
    window.dispatchEvent(new window.Event('resize'));
    assert.deepStrictEqual([state().compact, state().visiblePane, doc.getElementById('compact-tabs').hidden], [true, 'yours', false]);
    doc.querySelector('#compact-tabs button[data-pane="disk"]').dispatchEvent(new window.MouseEvent('click', { bubbles: true }));
    assert.strictEqual(state().visiblePane, 'disk');
    assert.deepStrictEqual([...doc.querySelectorAll('.pane.active')].map((p) => p.getAttribute('data-pane')), ['disk']);
    window.innerWidth = 700;
    window.dispatchEvent(new window.Event('resize'));
    assert.strictEqual(state().compact, false);
  });
  window.close();
});

function getComputedStyleVar(window, name) {
  return window.document.documentElement.style.getPropertyValue(name);
}
