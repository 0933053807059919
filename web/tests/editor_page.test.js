// The editor page built by the core, on the real code editor without workers.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const { build, recordingBridge, load, waitFor, sent, assetBase, assets, path, HOSTILE, pageFaults } = require('./support/pages.js');

test('editor page', async (t) => {
  const html = build({ build: 'editor', initialText: HOSTILE, fontSize: 0, assetBase,
                       theme: { isDark: true, editorBg: '#101010' }, bridgeScript: recordingBridge('WRENEditorBridge') });
  const { window, errors } = await load(html);
  await waitFor(() => sent(window, 'ready').length, { what: 'ready' });
  const editor = window.editor;
  const model = editor.getModel();
  const monaco = window.monaco;
  const clear = () => { window.__sent.length = 0; };
  const types = () => sent(window).map((m) => m.type).filter((type) => type !== 'error');
  const select = (l1, c1, l2, c2) => editor.setSelection(new monaco.Selection(l1, c1, l2, c2));
  const eol = (text) => text.replace(/\r\n|\r|\n/g, model.getEOL());

  await t.test('starts with the document, the theme and the default size', () => {
    assert.strictEqual(window.__wrenEditorConfig.initialText, HOSTILE);
    assert.strictEqual(editor.getValue(), eol(HOSTILE));
    assert.strictEqual(window.__pwned, undefined);
    const scripts = [...window.document.querySelectorAll('script')].map((s) => s.src).filter(Boolean);
    assert.deepStrictEqual(scripts.map((src) => src.slice(assetBase.length)),
                           ['vendor/monaco/code-editor.js', 'js/active-block-scanner.js', 'js/svg-paste.js'],
                           'the code editor is one script and loads no more');
    assert.strictEqual(window.getComputedStyle(window.document.querySelector('.monaco-editor')).position, 'relative',
                       'the code editor\'s style sheet applies');
    assert.strictEqual(editor.getOption(monaco.editor.EditorOption.fontSize), 16);
    assert.strictEqual(model.getLanguageId(), 'markdown');
    assert.deepStrictEqual(sent(window).filter((m) => m.type !== 'error').slice(0, 2), [{ type: 'ready' }, { type: 'activeBlock', block: null }]);
    assert.deepStrictEqual(pageFaults(errors), []);
  });

  await t.test('a flush posts the active block only; a whole replacement is one undo step', () => {
    clear();
    editor.setValue('one\n```mermaid\ngraph TD\n```');
    assert.deepStrictEqual([...new Set(types())], ['activeBlock']);
    clear();
    window.replaceAllUndoable('two', true);
    assert.deepStrictEqual(sent(window, 'change'), [], 'the host holds the text it gave');
    assert.strictEqual(editor.getValue(), 'two');
    window.replaceAllUndoable('twice');
    assert.deepStrictEqual(sent(window, 'change').pop().edits, [[0, 3, 'twice']], 'a text the host did not give goes back');
    editor.trigger('test', 'undo');
    const version = model.getAlternativeVersionId();
    window.replaceAllUndoable('two', true);
    assert.strictEqual(model.getAlternativeVersionId(), version, 'an equal text adds no step');
    editor.trigger('test', 'undo');
    assert.strictEqual(editor.getValue(), 'one\n```mermaid\ngraph TD\n```');
    clear();
    editor.setPosition({ lineNumber: 3, column: 2 });
    assert.deepStrictEqual(sent(window, 'activeBlock').pop(), { type: 'activeBlock', block: { type: 'mermaid', content: 'graph TD' } });
  });

  // Changes carry the edits, last in the text first, numbered, with the length they leave; the
  // current text leaves the text out for a host that has taken the last change.
  await t.test('changes are numbered edits; the current text only when the host lacks it', () => {
    editor.setValue('ab\ncd');
    clear();
    editor.executeEdits('test', [{ range: new monaco.Range(1, 1, 1, 2), text: 'X' },
                                 { range: new monaco.Range(2, 2, 2, 3), text: '\u00e9\ud83d\ude00' }]);
    const change = sent(window, 'change').pop();
    assert.deepStrictEqual(change.edits, [[4, 1, '\u00e9\ud83d\ude00'], [0, 1, 'X']]);
    assert.strictEqual(change.length, 7);
    const state = window.wrenCurrentText(change.change);
    assert.strictEqual(state.text, undefined);
    assert.strictEqual(state.length, 7);
    assert.strictEqual(window.wrenCurrentText(change.change - 1).text, 'Xb\nc\u00e9\ud83d\ude00');
    editor.trigger('keyboard', 'type', { text: 'z' });
    assert.strictEqual(sent(window, 'change').pop().change, change.change + 1);
  });

  // A text the host gives while keys are on their way to it (an outside edit it took for the note
  // it held) keeps those keys: they are typed again over it and go to the host as new changes.
  await t.test('keys the host had not taken are typed again over the text it gives', () => {
    editor.setValue('');
    editor.trigger('keyboard', 'type', { text: 't' });
    const typed = sent(window, 'change').pop().change;
    clear();
    window.replaceAllUndoable('', true, typed - 1);
    assert.strictEqual(editor.getValue(), 't', 'the same text given again keeps the key');
    assert.deepStrictEqual(sent(window, 'change').map((c) => c.edits), [[[0, 0, 't']]]);
    editor.trigger('keyboard', 'type', { text: 'h' });
    assert.strictEqual(editor.getValue(), 'th', 'the caret stays after the key');
    const taken = sent(window, 'change').pop().change;
    clear();
    window.replaceAllUndoable('outside\n', true, taken - 1);
    assert.strictEqual(editor.getValue(), eol('ohutside\n'), 'a key typed again where it stood in the text');
    assert.deepStrictEqual(sent(window, 'change').map((c) => c.edits), [[[1, 0, 'h']]], 'only the untaken key');
    clear();
    window.replaceAllUndoable('given', true, window.wrenCurrentText(-1).change);
    assert.strictEqual(editor.getValue(), 'given', 'every key taken: the text is the host\'s');
    assert.deepStrictEqual(sent(window, 'change'), []);
  });

  // A key in a long note reads the lines it edits, not the note: the block rules work from
  // marks that each edit moves.
  await t.test('a key moves the block marks instead of reading the note again', () => {
    editor.setValue(Array.from({ length: 3000 }, (_, i) => (i % 50 ? 'line ' + i : '```')).join('\n'));
    editor.setPosition({ lineNumber: 1500, column: 1 });
    const read = model.getLineContent;
    let reads = 0;
    model.getLineContent = function (n) { reads++; return read.call(model, n); };
    try {
      editor.trigger('keyboard', 'type', { text: 'x' });
      editor.trigger('keyboard', 'type', { text: '\n' });
    } finally {
      delete model.getLineContent;
    }
    assert.ok(reads < 50, `${reads} lines read`);
    assert.strictEqual(window.isSelectionInCodeBlock(model, editor.getSelection(), editor.getPosition()),
                       window.isSelectionInCodeBlock.call(null, { getVersionId: () => -1, getLineCount: () => model.getLineCount(),
                                                                  getLineContent: (n) => read.call(model, n) },
                                                          editor.getSelection(), editor.getPosition()));
  });

  await t.test('format items write their Markdown, and a second press of a toggling item undoes the first', () => {
    // « » mark the selection, ‸ the caret; `again` is the text after a second press.
    const ITEMS = { Bold: ['**', '**'], Italic: ['*', '*'], Underline: ['<u>', '</u>'], Strikethrough: ['~~', '~~'],
                    'Heading 1': ['# ', ''], 'Heading 2': ['## ', ''], 'Heading 3': ['### ', ''], 'Bullet List': ['- ', ''],
                    'Numbered List': ['1. ', ''], Blockquote: ['> ', ''], Code: ['`', '`'] };
    const cases = [
      ['Bold', 'a «word» b', 'a **«word»** b'],
      ['Bold', '  «word »x', '  **«word»** x', '  «word» x'],
      ['Bold', 'a‸b', 'a**‸**b'],
      ['Bold', '«**x**»', '«x»', '**«x»**'],
      ['Bold', '***«x»***', '*«x»*'],
      ['Italic', '**«x»**', '***«x»***'],
      ['Italic', '«**x**»', '*«**x**»*'],
      ['Underline', '«x»', '<u>«x»</u>'],
      ['Strikethrough', '«x»', '~~«x»~~'],
      ['Code', 'a‸', 'a`‸`'],
      ['Code', '«x y»', '`«x y»`'],
      ['Heading 1', 'heading ‸here', '# heading ‸here'],
      ['Heading 2', '# ti‸tle', '## ti‸tle', 'ti‸tle'],
      ['Heading 3', 'one\n‸', 'one\n### ‸'],
      ['Bullet List', '«one\ntwo\nthree»', '- «one\n- two\n- three»'],
      ['Bullet List', '«- a\nb»', '- «a\n- b»', '«a\nb»'],
      ['Bullet List', '«a\n\nb»', '- «a\n\n- b»'],
      ['Numbered List', '«one\ntwo\nthree»', '1. «one\n2. two\n3. three»'],
      ['Numbered List', '«- a\n- b»', '1. «a\n2. b»', '«a\nb»'],
      ['Blockquote', 'o«ne\ntw»o\nthree', '> o«ne\n> tw»o\nthree'],
      ['Blockquote', '«one\n»two', '> «one\n»two'],
    ];
    const parse = (marked) => {
      const text = marked.replace(/[«»‸]/g, '');
      const caret = marked.indexOf('‸');
      const start = caret >= 0 ? caret : marked.indexOf('«');
      const end = caret >= 0 ? caret : marked.indexOf('»') - 1;
      return { text, start, end };
    };
    const shown = () => {
      const text = editor.getValue();
      const s = model.getOffsetAt(editor.getSelection().getStartPosition());
      const e = model.getOffsetAt(editor.getSelection().getEndPosition());
      if (s === e) return text.slice(0, s) + '‸' + text.slice(s);
      return text.slice(0, s) + '«' + text.slice(s, e) + '»' + text.slice(e);
    };
    for (const [item, before, after, again = before] of cases) {
      const { text, start, end } = parse(before);
      editor.setValue(text);
      editor.setSelection(monaco.Selection.fromPositions(model.getPositionAt(start), model.getPositionAt(end)));
      window.formatMarkdown(...ITEMS[item]);
      assert.strictEqual(shown(), after, `${item} on ${JSON.stringify(before)}`);
      window.formatMarkdown(...ITEMS[item]);
      assert.strictEqual(shown(), again, `${item} twice on ${JSON.stringify(before)}`);
    }
    editor.setValue('x');
    select(1, 1, 1, 2);
    window.formatMarkdown('**', '**');
    editor.trigger('test', 'undo');
    assert.strictEqual(editor.getValue(), 'x', 'one press is one undo step');
    assert.strictEqual(window.applyFormat('h2'), true);
    assert.strictEqual(editor.getValue(), '## x');
  });

  await t.test('formatting commands refuse what they cannot do', () => {
    assert.strictEqual(window.applyFormat('no-such'), false);
    window.wrenSetDocumentLanguage('xml');
    assert.strictEqual(model.getLanguageId(), 'xml');
    assert.strictEqual(window.applyFormat('bold'), false);
    window.wrenSetDocumentLanguage('markdown');
    editor.updateOptions({ readOnly: true });
    assert.strictEqual(window.applyFormat('bold'), false);
    editor.updateOptions({ readOnly: false });
    editor.setValue('x');
    select(1, 1, 1, 2);
    assert.strictEqual(window.applyFormat('inline-math'), true);
    assert.strictEqual(editor.getValue(), '$x$');
  });

  await t.test('keys typed ahead stay as typed, become one undo step and leave the caret after them', () => {
    const typed = '("quote\n\t[';
    editor.setValue(typed + 'note');
    clear();
    window.wrenTakeTypedAhead(typed);
    assert.strictEqual(editor.getValue(), typed + 'note', 'no bracket or quote closed, no indent added');
    assert.deepStrictEqual(sent(window, 'change'), [], 'the host holds the text with the keys');
    assert.deepStrictEqual(JSON.parse(JSON.stringify(editor.getPosition())), { lineNumber: 2, column: 3 });
    editor.trigger('test', 'undo');
    assert.strictEqual(editor.getValue(), 'note');
    editor.setValue('other');
    window.wrenTakeTypedAhead(typed);
    assert.strictEqual(editor.getValue(), 'other', 'a text that does not start with the keys is left alone');
  });

  // A busy page gets a click's press after keys pressed after it. Here two presses come late: the
  // keys after each are taken back when it comes (the page has no layout here, so they go in again
  // where they stood), and keys typed again for the first still move with the second.
  await t.test('keys pressed after a late click move with it, through a second late click too', () => {
    editor.setValue('one two');
    editor.setPosition({ lineNumber: 1, column: 8 });
    editor.focus();
    const at = (event, time) => { Object.defineProperty(event, 'timeStamp', { value: time }); return event; };
    const key = (name, time) => window.document.activeElement.dispatchEvent(
      at(new window.KeyboardEvent('keydown', { key: name, bubbles: true, cancelable: true }), time));
    const press = (time) => editor.getDomNode().querySelector('.view-lines').dispatchEvent(
      at(new window.MouseEvent('mousedown', { bubbles: true, cancelable: true, button: 0, detail: 1 }), time));
    const removals = () => sent(window, 'change').flatMap((c) => c.edits).filter((e) => e[1] > 0 && e[2] === '');
    key('o', 150);
    key('k', 160);
    key('Control', 170);
    key('a', 300);
    clear();
    press(100);
    assert.deepStrictEqual(removals(), [[7, 3, '']], 'every key after the first press, a lone modifier between them');
    assert.strictEqual(editor.getValue(), 'one twooka');
    key('b', 310);
    clear();
    press(200);
    assert.deepStrictEqual(removals(), [[9, 2, '']], 'the key typed again and the one after it');
    assert.strictEqual(editor.getValue(), 'one twookab');
  });

  await t.test('context actions insert blocks', () => {
    assert.ok(editor.getAction('md-bold') && editor.getAction('md-blockquote'));
    editor.setValue('a');
    editor.setPosition({ lineNumber: 1, column: 2 });
    editor.getAction('md-math-block').run();
    assert.strictEqual(editor.getValue(), 'a$$\n\n$$\n');
    assert.deepStrictEqual(JSON.parse(JSON.stringify(editor.getPosition())), { lineNumber: 2, column: 1 });
  });

  await t.test('paste: images go to the host, drawings are fenced, the plain chord and code blocks step aside', async () => {
    const svg = '<svg viewBox="0 0 1 1"><rect/></svg>';
    // Sent to the container, where the page listens first; the code editor's own paste
    // handling (which needs a real clipboard) does not see these events.
    const container = window.document.getElementById('container');
    function paste(items, text) {
      const event = new window.Event('paste', { bubbles: true, cancelable: true });
      Object.defineProperty(event, 'clipboardData', { value: { items, getData: () => text } });
      container.dispatchEvent(event);
      return event.defaultPrevented;
    }
    const image = { type: 'image/png', getAsFile: () => new window.File(['png'], 'a.png', { type: 'image/png' }) };
    const words = { type: 'text/plain', getAsFile: () => null };
    const cases = [
      { name: 'image', text: 'a', at: [1, 2], items: [image], result: 'a' },
      { name: 'image beside a drawing as text', text: 'a', at: [1, 2], items: [words, image], clip: svg, result: 'a' },
      { name: 'drawing mid-line', text: 'ab', at: [1, 2], items: [], clip: svg, result: 'a\n```svg\n' + svg + '\n```\nb' },
      { name: 'drawing at line start', text: 'ab', at: [1, 1], items: [], clip: svg, result: '```svg\n' + svg + '\n```\nab' },
      { name: 'inside a code block', text: '```\nx\n```', at: [2, 1], items: [], clip: svg, result: '```\nx\n```' },
      { name: 'prose', text: 'a', at: [1, 1], items: [], clip: 'just text', result: 'a' },
    ];
    for (const c of cases) {
      editor.setValue(c.text);
      editor.setPosition({ lineNumber: c.at[0], column: c.at[1] });
      clear();
      paste(c.items, c.clip || '');
      assert.strictEqual(editor.getValue(), c.result, c.name);
    }
    editor.setValue('a');
    clear();
    paste([image], '');
    await waitFor(() => sent(window, 'pasteImage').length, { what: 'the image' });
    assert.strictEqual(sent(window, 'pasteImage')[0].dataUrl, 'data:image/png;base64,' + Buffer.from('png').toString('base64'));
    editor.setValue('ab');
    editor.setPosition({ lineNumber: 1, column: 1 });
    window.dispatchEvent(new window.KeyboardEvent('keydown', { key: 'V', ctrlKey: true, shiftKey: true }));
    paste([], svg);
    assert.strictEqual(editor.getValue(), 'ab', 'within a second of the plain-paste chord');
    // The plain chord pastes text as it is, and an image still as an image, never as text.
    clear();
    assert.ok(paste([image], '\uFFFDPNG'), 'the plain chord\'s image paste is the page\'s');
    await waitFor(() => sent(window, 'pasteImage').length, { what: 'the image under the plain chord' });
    assert.strictEqual(editor.getValue(), 'ab');
  });

  await t.test('the code editor script is plain ASCII and its grammars still match the characters it escapes', async () => {
    const script = fs.readFileSync(path.join(assets, 'vendor', 'monaco', 'code-editor.js'));
    assert.ok(script.every((byte) => byte < 0x80), 'no byte above ASCII');
    // Julia names the constant pi by its letter; reStructuredText takes a bullet as a list marker.
    const cases = [['julia', '\u03C0', 'variable.julia'], ['restructuredtext', '\u2022 item', 'keyword.rst']];
    for (const [language, line, type] of cases) {
      await monaco.editor.colorize(line, language, {});  // loads the grammar
      assert.strictEqual(monaco.editor.tokenize(line, language)[0][0].type, type, language);
    }
  });
  window.close();
});
