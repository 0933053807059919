// A one-block edit on a 2,000-block note against the full replacement, in the real preview page
// under jsdom. Run after a build:
//   WREN_PAGE_TOOL=build/default/core/wren_page_tool WREN_WEB_ASSETS=build/default/web-assets \
//     node bench/preview_incremental.js
'use strict';
const { performance } = require('node:perf_hooks');
const { build, recordingBridge, load, assetBase } = require('../web/tests/support/pages.js');

function note(blocks, edited) {
  const out = [];
  for (let i = 0; i < blocks; i++) {
    const text = `Paragraph ${i} with <em>emphasis</em>, <code>code</code> and a <a href="https://example.org/${i}">link</a>.`;
    if (i % 50 === 0) out.push(`<h2>Section ${i / 50}</h2>`);
    else if (i % 25 === 0) out.push(`<pre><code class="language-rust">fn f${i}() -&gt; u32 { ${i} }</code></pre>`);
    else if (i % 10 === 0) out.push(`<ul><li>${text}</li><li>second</li></ul>`);
    else out.push(`<p>${text}${i === edited ? ' (edited)' : ''}</p>`);
  }
  return out.join('\n');
}

function median(values) {
  const sorted = values.slice().sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

(async () => {
  const html = build({ build: 'preview', bodyHtml: '', assetBase, bridgeScript: recordingBridge('WRENBridge', ['log']) });
  const { window } = await load(html);
  const bodies = [note(2000, -1), note(2000, 1001)];
  window.__wrenApplyContent(bodies[0], true);
  await new Promise((r) => setTimeout(r, 400)); // the minimap is built once the first render settles
  const time = (fn) => { const t0 = performance.now(); fn(); return performance.now() - t0; };

  const incremental = [];
  for (let i = 0; i < 40; i++) {
    incremental.push(time(() => window.__wrenApplyContent(bodies[(i + 1) % 2], false)));
    if (!window.__wrenLastApplyWasIncremental) throw new Error('the edit took the full path');
  }
  const full = [];
  for (let i = 0; i < 10; i++) full.push(time(() => window.__wrenApplyContent(bodies[i % 2], true)));
  const inc = median(incremental);
  const all = median(full);
  console.log(`blocks: ${window.__wrenRoot().childNodes.length}`);
  console.log(`one-block edit (incremental), median of ${incremental.length}: ${inc.toFixed(2)} ms`);
  console.log(`full replacement, median of ${full.length}: ${all.toFixed(2)} ms`);
  console.log(`ratio: ${(all / inc).toFixed(1)}x`);
  window.close();
})().catch((e) => { console.error(e); process.exit(1); });
