// Builds pages with the core's own builders and loads them in jsdom with the staged asset folder
// as a file: asset base. jsdom lacks a few browser interfaces the libraries touch; `shim` adds
// exactly those and nothing else.
'use strict';
const { execFileSync } = require('node:child_process');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { JSDOM, VirtualConsole } = require('jsdom');

const tool = process.env.WREN_PAGE_TOOL;
const assets = process.env.WREN_WEB_ASSETS;
if (!tool || !assets) throw new Error('WREN_PAGE_TOOL and WREN_WEB_ASSETS must be set (run through ctest)');
const assetBase = pathToFileURL(assets).href.replace(/\/?$/, '/');

// The page or snippet the core builds for `request` ({build: name, ...}).
function build(request) {
  return execFileSync(tool, { input: JSON.stringify(request), encoding: 'utf8', maxBuffer: 1 << 28 });
}

// A bridge script that records every message the page sends, as plain data.
function recordingBridge(name, operations = ['post']) {
  const ops = operations.map((op) =>
    `${op}: function () { window.__sent.push({ op: ${JSON.stringify(op)}, args: JSON.parse(JSON.stringify(Array.prototype.slice.call(arguments))) }); }`);
  return `window.__sent = []; window.${name} = { ${ops.join(', ')} };`;
}

function shim(window, { dark = false } = {}) {
  if (!window.CSS) window.CSS = {};
  if (!window.CSS.escape) {
    window.CSS.escape = (value) => String(value).replace(/[^a-zA-Z0-9_\u00A0-\uFFFF-]/g, (c) => '\\' + c);
  }
  window.matchMedia = (query) => {
    const matches = /prefers-color-scheme:\s*dark/.test(query) ? dark : /prefers-color-scheme:\s*light/.test(query) ? !dark : false;
    return { matches, media: query, onchange: null, addEventListener() {}, removeEventListener() {},
             addListener() {}, removeListener() {}, dispatchEvent() { return false; } };
  };
  window.ResizeObserver = class { observe() {} unobserve() {} disconnect() {} };
  const svgProto = window.SVGElement && window.SVGElement.prototype;
  if (svgProto && !svgProto.getBBox) {
    svgProto.getBBox = function () {
      const text = this.textContent || '';
      return { x: 0, y: 0, width: text.length * 8, height: 16 };
    };
  }
}

// Loads `html` and resolves once the page has loaded; `errors` collects script errors.
function load(html, { dark = false } = {}) {
  const errors = [];
  const virtualConsole = new VirtualConsole();
  virtualConsole.on('jsdomError', (e) => {
    const text = String((e && e.message) || e);
    // jsdom's own gaps (scrolling, layout) are not faults of the page.
    if (!text.startsWith('Not implemented')) errors.push(text);
  });
  const dom = new JSDOM(html, {
    url: assetBase + 'page.html',
    runScripts: 'dangerously',
    resources: 'usable',
    pretendToBeVisual: true,
    virtualConsole,
    beforeParse(window) { shim(window, { dark }); },
  });
  return new Promise((resolve) => {
    dom.window.addEventListener('load', () => resolve({ dom, window: dom.window, errors }));
  });
}

// jsdom has no canvas: the code editor's painted rulers fail to draw there. Those failures are
// the only script errors a code-editor page may show in these tests.
function pageFaults(errors) {
  const canvas = /Cannot (set|read) properties of null \((setting|reading) '(fillStyle|strokeStyle|globalAlpha|lineWidth|clearRect|fillRect|drawImage|beginPath|putImageData|createImageData|getImageData)'\)/;
  return errors.filter((e) => !canvas.test(e));
}

async function waitFor(predicate, { timeout = 20000, what = 'condition' } = {}) {
  const start = Date.now();
  for (;;) {
    const value = predicate();
    if (value) return value;
    if (Date.now() - start > timeout) throw new Error('timed out waiting for ' + what);
    await new Promise((r) => setTimeout(r, 10));
  }
}

// What the page sent, as plain data of this realm: post messages (optionally of one type), or
// every call of another bridge operation as its argument list.
function sent(window, type, op = 'post') {
  const calls = JSON.parse(JSON.stringify(window.__sent.filter((m) => m.op === op)));
  if (op !== 'post') return calls.map((m) => m.args);
  return calls.map((m) => m.args[0]).filter((m) => !type || m.type === type);
}

// Texts that must cross every builder and page unchanged.
const HOSTILE = [
  '</script><script>window.__pwned = 1</script>',
  '<!--<script>',
  '{{BODY}} {{CONFIG_JSON}} {{ASSET_BASE}} {{BRIDGE_SCRIPT}}',
  'quotes " \' \\ and CR\r\nline',
  'separator \u2028 paragraph \u2029 astral \u{1F426}\u{1D11E}',
].join('\n');

module.exports = { pageFaults, build, recordingBridge, load, waitFor, sent, assetBase, assets, HOSTILE, path };
