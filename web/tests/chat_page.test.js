// The chat page built by the core, driven through its two snippets.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const { build, recordingBridge, load, sent, HOSTILE, assets, path } = require('./support/pages.js');

const theme = { accent: '#3366ff', textPrimary: '#111111', success: '#22aa55' };
const quoteId = 'id "with" \'quotes\' & <tags>';
const messages = [
  { id: 'u1', role: 'user', bodyHtml: '<p>question</p>', canInsert: false },
  { id: 's1', role: 'system', bodyHtml: '<p>system</p>', canInsert: false },
  { id: 'a1', role: 'assistant', bodyHtml: '<p>answer</p><pre><code>let x = "s"; // c\n42</code></pre>', canInsert: true },
  { id: quoteId, role: 'assistant', bodyHtml: '', canInsert: true },
];

test('chat page', async (t) => {
  const html = build({ build: 'chat', messages, theme, bridgeScript: recordingBridge('WRENChatBridge'), showTypingIndicator: true });
  const { window, errors } = await load(html);
  const doc = window.document;
  const transcript = doc.getElementById('transcript');

  await t.test('only the template scripts run, under a policy that loads nothing', () => {
    assert.strictEqual(doc.querySelectorAll('script').length, 3);
    const csp = doc.querySelector('meta[http-equiv="Content-Security-Policy"]').getAttribute('content');
    assert.strictEqual(csp, "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; img-src data:");
    assert.deepStrictEqual(errors, []);
  });

  await t.test('bubbles by role, dots without buttons, insert only where offered', () => {
    const containers = [...transcript.querySelectorAll('.message-container')];
    assert.deepStrictEqual(containers.map((c) => c.className),
      ['message-container user', 'message-container assistant', 'message-container assistant',
       'message-container assistant', 'message-container assistant']);
    assert.deepStrictEqual(containers.map((c) => c.querySelector('.sender').textContent), ['You', 'Assistant', 'Assistant', 'Assistant', 'Assistant']);
    const actions = (id) => [...doc.getElementById('actions-' + id).querySelectorAll('button')].map((b) => b.getAttribute('data-wren-action'));
    assert.deepStrictEqual(actions('u1'), ['copy']);
    assert.deepStrictEqual(actions('a1'), ['copy', 'insert']);
    assert.deepStrictEqual(actions(quoteId), []);
    assert.strictEqual(doc.getElementById('bubble-' + quoteId).className, 'bubble typing');
    assert.strictEqual(doc.getElementById('bubble-' + quoteId).querySelectorAll('.dot').length, 3);
    const typing = containers[4];
    assert.strictEqual(typing.id, 'msg-__typing__');
    assert.strictEqual(typing.querySelectorAll('button').length, 0);
  });

  await t.test('code is coloured once, from text nodes only', () => {
    const code = transcript.querySelector('pre code');
    assert.strictEqual(code.getAttribute('data-wren-hl'), '1');
    assert.deepStrictEqual([...code.querySelectorAll('span')].map((s) => s.className + ':' + s.textContent),
      ['keyword:let', 'string:"s"', 'comment:// c', 'number:42']);
    const before = code.innerHTML;
    window.highlightCodeBlocks();
    assert.strictEqual(code.innerHTML, before);
  });

  await t.test('a streamed message is patched in place, its id quoted', () => {
    const userBubble = doc.getElementById('bubble-u1');
    const snippet = build({ build: 'chatUpdateMessage', message: { id: quoteId, role: 'assistant', bodyHtml: '<p>done</p>', canInsert: true } });
    window.eval(snippet);
    assert.strictEqual(doc.getElementById('bubble-u1'), userBubble, 'other bubbles are not rebuilt');
    const bubble = doc.getElementById('bubble-' + quoteId);
    assert.strictEqual(bubble.className, 'bubble');
    assert.strictEqual(bubble.innerHTML, '<p>done</p>');
    const buttons = doc.getElementById('actions-' + quoteId).querySelectorAll('button');
    assert.strictEqual(buttons.length, 2);
    buttons[1].querySelector('svg').dispatchEvent(new window.MouseEvent('click', { bubbles: true }));
    buttons[0].dispatchEvent(new window.MouseEvent('click', { bubbles: true }));
    assert.deepStrictEqual(sent(window), [{ type: 'insertMessage', id: quoteId }, { type: 'copyMessage', id: quoteId }]);
    assert.ok(buttons[0].classList.contains('acted'));
  });

  await t.test('a growing reply keeps what it had and ends as its newest markup alone would show', async () => {
    const id = 'grow';
    window.eval(build({ build: 'chatSetMessages', messages: [{ id: 'q', role: 'user', bodyHtml: '<p>q</p>', canInsert: false },
      { id, role: 'assistant', bodyHtml: '', canInsert: true }], showTypingIndicator: false }));
    const bubble = () => doc.getElementById('bubble-' + id);
    // What a bubble built from this markup alone shows, its code coloured.
    const alone = (html) => {
      const shown = doc.createElement('div');
      shown.innerHTML = html;
      doc.body.appendChild(shown);
      window.highlightCodeBlocks();
      shown.remove();
      return shown.innerHTML;
    };
    const steps = [
      '<p>Hel</p>',
      '<p>Hello wor</p>',
      '<p>Hello world.</p>\n<p>Next</p>',
      '<p>Hello world.</p>\n<p>Next <em>thing</em></p>',
      '<p>Hello world.</p>\n<p>Next <em>thing</em> and</p>\n<pre><code>let a = 1;\n</code></pre>',
      '<p>Hello world.</p>\n<p>Next <em>thing</em> and</p>\n<pre><code>let a = 1;\nlet b = "x";\n</code></pre>\n<ul>\n<li>one</li>\n</ul>',
      '<p>Hello world.</p>\n<p>Next <em>thing</em> and</p>\n<pre><code>let a = 1;\nlet b = "x";\n</code></pre>\n<ul>\n<li>one</li>\n<li>two</li>\n</ul>',
      '<h2>Hello world.</h2>\n<p>Next <em>thing</em> and</p>',
      '<h2>Hello world.</h2>\n<p>Next <em>thing</em> and</p>',
    ];
    let first = null, firstText = null, code = null;
    steps.forEach((html, step) => {
      window.wrenUpdateMessage({ id, role: 'assistant', bodyHtml: html, canInsert: true });
      assert.strictEqual(bubble().innerHTML, alone(html), 'step ' + step);
      assert.strictEqual(bubble().className, 'bubble');
      if (step === 0) firstText = bubble().firstChild.firstChild;
      if (step === 1) assert.strictEqual(bubble().firstChild.firstChild, firstText, 'a text that grew is extended in place');
      if (step === 2) first = bubble().firstChild;
      if (step > 2 && step <= 6) assert.strictEqual(bubble().firstChild, first, 'a finished paragraph stays');
      if (step === 5) code = bubble().querySelector('pre');
      if (step === 6) assert.strictEqual(bubble().querySelector('pre'), code, 'coloured code that did not change stays');
    });
    assert.notStrictEqual(bubble().firstChild, first, 'a paragraph that became a heading is replaced');
    assert.strictEqual(bubble().style.whiteSpace, 'pre-line', 'a growing reply keeps line breaks, not runs of spaces');
    const settled = Date.now() + 10000;
    while (bubble().hasAttribute('style') && Date.now() < settled) await new Promise((resolve) => setTimeout(resolve, 50));
    assert.strictEqual(bubble().hasAttribute('style'), false, 'once it stops growing it shows its own white space again');
    assert.deepStrictEqual([...doc.getElementById('actions-' + id).querySelectorAll('button')].map((b) => b.getAttribute('data-wren-action')),
      ['copy', 'insert']);
  });

  await t.test('texts arrive intact through both snippets', () => {
    const body = '<p></p>';
    window.eval(build({ build: 'chatSetMessages', messages: [{ id: 'h', role: 'assistant', bodyHtml: body, canInsert: false }], showTypingIndicator: false }));
    const bubble = doc.getElementById('bubble-h');
    bubble.firstChild.textContent = 'placeholder';
    window.eval(build({ build: 'chatUpdateMessage', message: { id: 'h', role: 'assistant', bodyHtml: '<p>' + HOSTILE.replace(/</g, '&lt;') + '</p>', canInsert: false } }));
    assert.strictEqual(doc.getElementById('bubble-h').textContent, HOSTILE.replace(/\r\n/g, '\n'));
    assert.strictEqual(transcript.querySelectorAll('.message-container').length, 1);
    assert.strictEqual(window.__pwned, undefined);
  });
  window.close();
});

test('the staged bridge hands each message to the host handler "wrenChat" and nothing else', async () => {
  const bridge = fs.readFileSync(path.join(assets, 'chat', 'bridge-webkit.js'), 'utf8');
  const handlers = 'window.__posted = []; window.webkit = { messageHandlers: { other: { postMessage: function () { throw new Error("wrong handler"); } },' +
    ' wrenChat: { postMessage: function (m) { window.__posted.push(JSON.parse(JSON.stringify(m))); } } } };';
  const html = build({ build: 'chat', messages: [{ id: 'a1', role: 'assistant', bodyHtml: '<p>x</p>', canInsert: true }], theme,
    bridgeScript: handlers + bridge, showTypingIndicator: false });
  const { window, errors } = await load(html);
  window.document.querySelector('[data-wren-action="insert"]').dispatchEvent(new window.MouseEvent('click', { bubbles: true }));
  assert.deepStrictEqual(JSON.parse(JSON.stringify(window.__posted)), [{ type: 'insertMessage', id: 'a1' }]);
  assert.deepStrictEqual(errors, []);
  window.close();
});
