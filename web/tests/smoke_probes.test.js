// The launch self-test's probes evaluated in jsdom pages: each yields exactly its members, the
// preview probe looks only inside the preview body, and any http(s) resource clears local_only.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { JSDOM } = require('jsdom');
const { build } = require('./support/pages.js');

const editorProbe = build({ build: 'smokeEditorProbe' });
const previewProbe = build({ build: 'smokePreviewProbe' });

// A bare page whose performance timeline lists the given resource names.
function page(body, resources = []) {
  const dom = new JSDOM(`<!DOCTYPE html><body>${body}</body>`, { runScripts: 'outside-only' });
  dom.window.performance.getEntriesByType = (type) => (type === 'resource' ? resources.map((name) => ({ name })) : []);
  return dom.window;
}
const probe = (window, expression) => JSON.parse(window.eval(expression));

const RENDERED = '<div class="katex"></div>' +
  '<pre><code class="language-rust"><span class="token">fn</span></code></pre>' +
  '<pre><code class="language-elixir"><span class="token">end</span></code></pre>' +
  '<div class="mermaid"><svg></svg></div>';

test('smoke probes', async (t) => {
  await t.test('the editor probe', () => {
    assert.strictEqual(editorProbe.includes('"'), false);
    const bare = page('');
    assert.deepStrictEqual(probe(bare, editorProbe), { monaco: false, local_only: true });
    const loaded = page('', ['file:///assets/vendor/monaco/code-editor.js']);
    loaded.monaco = {};
    loaded.editor = {};
    assert.deepStrictEqual(probe(loaded, editorProbe), { monaco: true, local_only: true });
    assert.strictEqual(probe(page('', ['HTTPS://cdn.example/x.js']), editorProbe).local_only, false);
  });

  await t.test('the preview probe', () => {
    const inside = page(`<div id="wren-content">${RENDERED}</div>`, ['file:///assets/katex.min.js']);
    assert.deepStrictEqual(probe(inside, previewProbe),
      { katex: true, prism: true, elixir: true, mermaid: true, local_only: true });
    const outside = page(`<div id="wren-content"></div>${RENDERED}`);
    assert.deepStrictEqual(probe(outside, previewProbe),
      { katex: false, prism: false, elixir: false, mermaid: false, local_only: true });
    const remote = page(`<div id="wren-content">${RENDERED}</div>`, ['https://cdn.example/mermaid.js']);
    assert.strictEqual(probe(remote, previewProbe).local_only, false);
    assert.strictEqual(probe(page('', ['http://x']), previewProbe).local_only, false);
  });

  await t.test('the sample document is the one the probes expect', () => {
    const document = build({ build: 'smokeDocument' });
    assert.strictEqual(Buffer.byteLength(document), 157);
    assert.ok(document.endsWith('```\n'));
  });
});
