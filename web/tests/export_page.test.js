// The exported HTML page in jsdom, with KaTeX from web/node_modules in place of the CDN and a
// Mermaid stand-in that records what the page asks of it (Mermaid draws only in a browser).
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { pathToFileURL } = require('node:url');
const { build, load, path } = require('./support/pages.js');

const modules = path.join(__dirname, '..', 'node_modules');
const MERMAID_RECORDER = 'window.__mermaid = { config: null, runs: 0, divsAtRun: 0 };' +
  'window.mermaid = { initialize: function (c) { window.__mermaid.config = c; },' +
  ' run: function () { window.__mermaid.runs++; window.__mermaid.divsAtRun = document.querySelectorAll(\'div.mermaid\').length; } };';

// The page with every CDN element pointed at local files; scripts run in order, before the
// page's content-loaded handler, as deferred scripts do in a browser.
function localPage(page) {
  const elements = page.match(/<(script|link)[^>]*(src|href)="https:[^"]*"[^>]*>(<\/script>)?/g);
  assert.strictEqual(elements.length, 4, 'four CDN elements');
  for (const element of elements) assert.match(element, /integrity="sha384-[A-Za-z0-9+/=]{64}" crossorigin="anonymous"/);
  return page.replace(/<(script|link)([^>]*?) (src|href)="https:[^"]*\/npm\/([^@]+)@[^/]+\/([^"]+)"[^>]*>(<\/script>)?/g,
    (whole, tag, before, attr, pkg, file) => {
      if (pkg === 'mermaid') return `<script>${MERMAID_RECORDER}</script>`;
      const local = pathToFileURL(path.join(modules, pkg, file)).href;
      return tag === 'link' ? `<link rel="stylesheet" href="${local}">` : `<script src="${local}"></script>`;
    });
}

test('exported page', async (t) => {
  const markdown = 'Display:\n\n$$\\frac{a}{b}$$\n\nInline $x^2$ here.\n\n```mermaid\ngraph TD\n  A --> B\n```\n';
  const page = build({ build: 'export', title: 'Notes', markdown });
  const extra = build({ build: 'export', title: 'Raw', bodyHtml: '<p>Auto $y_1$ and \\(z\\) and \\[w\\]</p>' });

  await t.test('the page names the pinned releases', () => {
    assert.match(page, /\/npm\/katex@0\.18\.9\/dist\/katex\.min\.css"/);
    assert.match(page, /\/npm\/katex@0\.18\.9\/dist\/contrib\/auto-render\.min\.js"/);
    assert.match(page, /\/npm\/mermaid@12\.0\.0\/dist\/mermaid\.min\.js"/);
  });

  await t.test('block and inline math are typeset and diagrams handed to Mermaid with the pins', async () => {
    const { window, errors } = await load(localPage(page));
    assert.deepStrictEqual(errors, []);
    const doc = window.document;
    assert.ok(doc.querySelector('.math-block .katex-display'), 'display math');
    assert.ok(doc.querySelector('.math-inline .katex'), 'inline math');
    assert.ok(!doc.querySelector('.math-inline .katex-display'));
    assert.strictEqual(doc.querySelectorAll('code.language-mermaid').length, 0);
    const divs = doc.querySelectorAll('div.mermaid');
    assert.strictEqual(divs.length, 1);
    assert.strictEqual(divs[0].textContent, 'graph TD\n  A --> B\n');
    assert.strictEqual(divs[0].parentElement.tagName, 'BODY');
    assert.deepStrictEqual({ ...window.__mermaid.config },
      { startOnLoad: false, theme: 'default', layout: 'dagre', look: 'classic', securityLevel: 'strict' });
    assert.strictEqual(window.__mermaid.runs, 1);
    assert.strictEqual(window.__mermaid.divsAtRun, 1, 'run after the diagrams are in place');
  });

  await t.test('auto-render typesets the four delimiters in plain text', async () => {
    const { window, errors } = await load(localPage(extra));
    assert.deepStrictEqual(errors, []);
    const p = window.document.querySelector('body > p');
    assert.strictEqual(p.querySelectorAll('.katex').length, 3);
    assert.strictEqual(p.querySelectorAll('.katex-display').length, 1);
    assert.ok(!p.textContent.includes('$'));
  });

  await t.test('without the libraries the sources stay as written', async () => {
    const bare = page.replace(/<(script|link)[^>]*(src|href)="https:[^"]*"[^>]*>(<\/script>)?/g, '');
    const { window, errors } = await load(bare);
    assert.deepStrictEqual(errors, []);
    assert.strictEqual(window.document.querySelector('.math-block').textContent, '\\frac{a}{b}');
    assert.ok(window.document.querySelector('pre > code.language-mermaid'));
  });
});
