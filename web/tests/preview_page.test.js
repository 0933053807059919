// The preview page built by the core with the real Prism, KaTeX, Mermaid and minimap.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const { build, recordingBridge, load, waitFor, sent, assetBase, assets, path, HOSTILE } = require('./support/pages.js');

const escapeHtml = (t) => t.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
const paragraphs = (n, edited = -1) => Array.from({ length: n }, (_, i) => `<p>para ${i}${i === edited ? ' edited' : ''}</p>`).join('\n');

test('preview page', async (t) => {
  const bridge = recordingBridge('WRENBridge', ['log', 'loadPrismLanguage']);
  const initial = '<p>' + escapeHtml(HOSTILE) + '</p>';
  const html = build({ build: 'preview', bodyHtml: initial, assetBase, bridgeScript: bridge, fontSize: 17.5 });
  const { window, errors } = await load(html);
  const doc = window.document;
  const root = doc.getElementById('wren-content');
  const logs = () => sent(window, null, 'log').map((args) => args[0]);
  const renderCompletes = () => logs().filter((l) => l === 'RENDER_COMPLETE').length;
  const anchors = () => [...root.children].filter((c) => c.classList.contains('wren-blk'));
  const apply = (body, reset = false) => window.__wrenApplyContent(body, reset);

  await t.test('loads with only its own scripts and keeps the document text', () => {
    assert.deepStrictEqual(errors, []);
    assert.strictEqual(root.textContent, HOSTILE.replace(/\r\n/g, '\n'));
    assert.strictEqual(window.__pwned, undefined);
    assert.strictEqual(doc.querySelectorAll('script').length, 23);
    assert.strictEqual(window.__wrenScrollMode, 'container');
    assert.strictEqual(window.__minimapEnabled, true);
    assert.ok(logs().includes('RENDER_COMPLETE'));
  });

  await t.test('the first update takes the full path; the same body again posts nothing', () => {
    apply(paragraphs(100));
    assert.strictEqual(window.__wrenLastApplyWasIncremental, false);
    assert.strictEqual(anchors().length, 199, 'the line breaks between paragraphs are blocks too');
    const before = renderCompletes();
    apply(paragraphs(100));
    assert.strictEqual(window.__wrenLastApplyWasIncremental, true);
    assert.strictEqual(renderCompletes(), before);
  });

  await t.test('one edited paragraph replaces one anchor, even with a banner shown', async () => {
    await waitFor(() => doc.querySelector('.dom-minimap'), { what: 'the minimap' });
    const banner = doc.createElement('div');
    banner.className = 'wren-error-banner';
    root.insertBefore(banner, root.firstChild);
    const old = anchors();
    apply(paragraphs(100, 50));
    assert.strictEqual(window.__wrenLastApplyWasIncremental, true);
    const now = anchors();
    assert.strictEqual(now.length, 199);
    assert.deepStrictEqual(now.map((a, i) => a === old[i]).filter((same) => !same).length, 1);
    assert.strictEqual(now[100].textContent, 'para 50 edited');
    const mirror = doc.querySelector('.dom-minimap-content');
    assert.strictEqual(mirror.childNodes.length, root.childNodes.length, 'the minimap took the splice');
    assert.strictEqual(mirror.childNodes[101].textContent, 'para 50 edited');
    banner.remove();
  });

  await t.test('large changes and reset-scroll take the full path', () => {
    apply(paragraphs(100).replace(/para/g, 'line'));
    assert.strictEqual(window.__wrenLastApplyWasIncremental, false);
    const scroller = doc.getElementById('wren-scroll');
    scroller.scrollTop = 40;
    apply(paragraphs(100, 3).replace(/para/g, 'line'), true);
    assert.strictEqual(window.__wrenLastApplyWasIncremental, false);
    assert.strictEqual(scroller.scrollTop, 0);
  });

  await t.test('text and comment nodes are blocks', () => {
    apply('a<p>x</p>b<!-- c -->', true);
    assert.strictEqual(anchors().length, 4);
    apply('a<p>y</p>b<!-- c -->');
    assert.strictEqual(window.__wrenLastApplyWasIncremental, true);
    assert.strictEqual(root.textContent, 'ayb');
  });

  await t.test('edits near text, comments and odd spellings give the blocks a full parse gives', () => {
    const bodies = ['a<p>x</p>b<!-- c -->', 'a<p>x</p>b<!-- c -->d', 'a b<!-- c -->d', 'a b<!-- c -->d<p>\u00a0y</p>',
      'a b<!-- c -->d<p>&nbsp;z</p>', 'a b<!-- c --><p>z</p>', '<p title="1 > 0">q</p>\n<p>r</p>', '<p title="1 > 0">q</p>\n<p>s</p>',
      paragraphs(10), paragraphs(10, 9), paragraphs(10, 0) + 'tail', 'head' + paragraphs(10, 0) + 'tail'];
    apply(bodies[0], true);
    for (const body of bodies.slice(1)) {
      apply(body);
      const template = doc.createElement('template');
      template.innerHTML = body;
      const expected = [...template.content.childNodes].map((n) => n.nodeType === 1 ? n.outerHTML : n.nodeValue);
      assert.deepStrictEqual(anchors().map((a) => a.firstChild.nodeType === 1 ? a.firstChild.outerHTML : a.firstChild.nodeValue), expected, body);
    }
  });

  await t.test('code cards, math once and diagrams', async () => {
    const body = ['<pre><code class="language-rust">fn main() { let x = 1; }</code></pre>',
      '<pre><code class="language-none">plain</code></pre>',
      '<div class="math-block">x^2</div>', '<p>inline <span class="math-inline">y</span> and $z$</p>',
      '<pre><code class="language-mermaid">graph TD\nA--&gt;B</code></pre>'].join('\n');
    const before = renderCompletes();
    apply(body, true);
    assert.strictEqual(renderCompletes(), before + 1, 'the body is rendered at once');
    assert.strictEqual(window.__wrenDiagramsDrawing(), true, 'while its diagram still draws');
    const cards = root.querySelectorAll('.code-block-wrapper');
    assert.strictEqual(cards.length, 2);
    assert.strictEqual(cards[0].querySelector('.code-block-lang').textContent, 'rust');
    assert.strictEqual(cards[1].querySelector('.code-block-lang'), null);
    assert.ok(cards[0].querySelector('pre code .token.keyword'), 'highlighted');
    assert.strictEqual(cards[0].querySelector('.code-block-copy').getAttribute('aria-label'), 'Copy code');
    const block = root.querySelector('.math-block');
    assert.strictEqual(block.dataset.wrenKatex, '1');
    assert.strictEqual(block.querySelectorAll('.katex-display').length, 1);
    assert.strictEqual(root.querySelectorAll('.katex').length, 3, 'two marked formulas and one auto-rendered');
    assert.strictEqual(root.querySelector('.katex').getAttribute('aria-label'), 'x^2');
    await waitFor(() => logs().includes('DEBUG: Mermaid run success') && renderCompletes() >= before + 2, { what: 'the diagram' });
    assert.ok(root.querySelector('div.mermaid svg'));
    assert.strictEqual(window.__wrenDiagramsDrawing(), false);
    const typeset = block.innerHTML;
    window.renderAll();
    assert.strictEqual(root.querySelectorAll('.code-block-wrapper').length, 2, 'cards are not nested');
    assert.strictEqual(block.innerHTML, typeset, 'math is not typeset twice');
  });

  await t.test('a diagram sent as its own div, as the active block is, is drawn', async () => {
    apply('<div class="mermaid">graph TD\nE--&gt;F</div>', true);
    await waitFor(() => root.querySelector('div.mermaid svg') && !window.__wrenDiagramsDrawing(), { what: 'the diagram' });
    assert.strictEqual(root.querySelector('div.mermaid').dataset.mermaidSource, 'graph TD\nE-->F');
  });

  await t.test('the page is fit to print once its diagrams are drawn and its fonts have arrived', async () => {
    let fontsArrive;
    const fonts = { status: 'loading' };
    fonts.ready = new Promise((resolve) => { fontsArrive = () => { fonts.status = 'loaded'; resolve(fonts); }; });
    Object.defineProperty(doc, 'fonts', { value: fonts, configurable: true });
    apply('<p>Printed</p>\n<pre><code class="language-mermaid">graph TD\nP--&gt;Q</code></pre>', true);
    let seenWhenReady = null;
    window.__wrenPrintReady().then((ready) => {
      seenWhenReady = { ready, drawing: window.__wrenDiagramsDrawing(), drawn: !!root.querySelector('div.mermaid svg'), fonts: fonts.status };
    });
    await waitFor(() => root.querySelector('div.mermaid svg') && !window.__wrenDiagramsDrawing(), { what: 'the diagram' });
    await new Promise((r) => setTimeout(r, 50));
    assert.strictEqual(seenWhenReady, null, 'not while a font is still loading');
    fontsArrive();
    await waitFor(() => seenWhenReady, { what: 'print readiness' });
    assert.deepStrictEqual(seenWhenReady, { ready: true, drawing: false, drawn: true, fonts: 'loaded' });
    delete doc.fonts;
  });

  await t.test('both red boxes show their sources as text', async () => {
    const mermaid = window.mermaid;
    window.mermaid = undefined;
    apply('<pre><code class="language-mermaid">&lt;b&gt;x&lt;/b&gt;</code></pre>', true);
    window.mermaid = mermaid;
    const box = root.querySelector('.wren-blk > div');
    assert.ok(box.textContent.startsWith('Mermaid failed to load from CDN. Please check your internet connection.'));
    assert.strictEqual(box.querySelector('pre').textContent, '<b>x</b>');
    assert.strictEqual(box.querySelector('b'), null);
    apply('<pre><code class="language-mermaid">graph TD\nA--&gt;&lt;b&gt;</code></pre>', true);
    await waitFor(() => logs().some((l) => l.startsWith('DEBUG: Mermaid run error: ')), { what: 'the render error' });
    const error = root.querySelector('.wren-blk > div');
    assert.ok(error.textContent.startsWith('Mermaid render error: '));
    assert.strictEqual(error.querySelector('pre').textContent, 'graph TD\nA--><b>');
    assert.strictEqual(error.querySelector('b'), null);
  });

  await t.test('a scheme switch redraws the diagrams once', async () => {
    apply('<pre><code class="language-mermaid">graph TD\nC--&gt;D</code></pre>', true);
    await waitFor(() => root.querySelector('div.mermaid svg'), { what: 'the diagram' });
    await new Promise((r) => setTimeout(r, 50));
    const before = renderCompletes();
    const drawn = root.querySelector('div.mermaid svg');
    window.__wrenSetColorScheme('dark');
    const links = [...doc.querySelectorAll('link[media]')].map((l) => l.media);
    assert.deepStrictEqual(links, ['all', 'not all']);
    await waitFor(() => renderCompletes() === before + 1, { what: 'the redraw' });
    assert.notStrictEqual(root.querySelector('div.mermaid svg'), drawn);
    window.__wrenSetColorScheme('dark');
    await new Promise((r) => setTimeout(r, 100));
    assert.strictEqual(renderCompletes(), before + 1, 'the scheme in effect changes nothing');
    window.__wrenSetColorScheme(null);
    assert.deepStrictEqual([...doc.querySelectorAll('link[media]')].map((l) => l.media),
      ['(prefers-color-scheme: dark)', '(prefers-color-scheme: light)']);
  });

  await t.test('code languages load through the host', async () => {
    const requests = () => sent(window, null, 'loadPrismLanguage');
    apply('<pre><code class="language-haskell">main = putStrLn "hi"</code></pre>', true);
    await waitFor(() => requests().length === 1, { what: 'the autoloader request' });
    assert.deepStrictEqual(requests()[0], ['haskell', 'r1']);
    const source = fs.readFileSync(path.join(assets, 'vendor/prism/components/prism-haskell.min.js'), 'utf8');
    window.__wrenPrismResolve('r1', source);
    await waitFor(() => root.querySelector('code.language-haskell .token'), { what: 'haskell highlighting' });

    let failures = 0;
    let successes = 0;
    window.__wrenPrismBridge(assetBase + 'vendor/prism/components/prism-nosuch.min.js', () => successes++, () => failures++);
    assert.deepStrictEqual(requests()[1], ['nosuch', 'r2']);
    window.__wrenPrismResolve('r2', null);
    window.__wrenPrismResolve('r2', null);
    assert.deepStrictEqual([successes, failures], [0, 1]);
    window.__wrenPrismBridge('not-a-component.txt', () => successes++, () => failures++);
    assert.deepStrictEqual([successes, failures, requests().length], [0, 2, 2]);
  });
  await t.test('code fences named like members of every object are plain unknown languages', async () => {
    const names = ['__proto__', 'constructor', 'toString', 'hasOwnProperty'];
    const before = logs().length;
    doc.querySelectorAll('.wren-error-banner').forEach((b) => b.remove());
    apply(names.map((n) => `<pre><code class="language-${n}">a &lt; ${n}</code></pre>`).join('\n'), true);
    await new Promise((r) => setTimeout(r, 200));
    assert.deepStrictEqual(errors, []);
    assert.deepStrictEqual(logs().slice(before).filter((l) => /Error/.test(l)), []);
    assert.deepStrictEqual([...doc.querySelectorAll('.wren-error-banner')].map((b) => b.textContent), []);
    const codes = [...root.querySelectorAll('pre code')];
    assert.deepStrictEqual(codes.map((c) => c.textContent), names.map((n) => 'a < ' + n));
    assert.deepStrictEqual([...root.querySelectorAll('.code-block-lang')].map((l) => l.textContent), names.map((n) => n.toLowerCase()));
  });
  window.close();
});
