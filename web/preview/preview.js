// The preview page: finishes the sanitised body (diagrams, code cards, math), applies new bodies
// block by block, keeps the minimap current, loads code languages through the host, follows or
// overrides the colour scheme, and says when it is fit to print.
(function () {
  'use strict';
  var config = window.__wrenConfig || {};
  window.__wrenScrollMode = config.scrollMode === 'document' ? 'document' : 'container';
  window.__minimapEnabled = config.minimapEnabled !== false;
  window.__wrenLastApplyWasIncremental = false;
  window.__wrenPrismCallbacks = {};
  window.__wrenPrismSeq = 0;

  var MAX_INCREMENTAL_BLOCKS = 64;
  var MINIMAP_SETTLE_MS = 250;
  var COPIED_MS = 1400;
  var MERMAID_LOAD_FAILED = 'Mermaid failed to load from CDN. Please check your internet connection.';
  var COPY_ICON = '<svg width="14" height="14" viewBox="0 0 16 16" fill="none" stroke="currentColor" stroke-width="1.5" aria-hidden="true"><rect x="5" y="5" width="9" height="9" rx="1.5"/><path d="M11 5V3.5A1.5 1.5 0 0 0 9.5 2h-6A1.5 1.5 0 0 0 2 3.5v6A1.5 1.5 0 0 0 3.5 11H5"/></svg>';

  var lastBlocks = null;
  var lastHtml = null;
  var lastSources = null; // per cached block, the HTML it was parsed from, when those spell lastHtml
  var previewMinimap = null;
  var minimapTimer = null;
  var pendingSplice = null;
  var colorSchemeOverride = null;
  var schemeOriginals = new Map();
  var grammarsExtended = {};

  function log(text) {
    var bridge = window.WRENBridge;
    if (bridge && typeof bridge.log === 'function') bridge.log(text);
  }

  function contentRoot() { return document.getElementById('wren-content') || document.body; }
  window.__wrenRoot = contentRoot;

  function showBanner(text, plain) {
    var banner = document.createElement('div');
    banner.className = 'wren-error-banner';
    banner.textContent = text;
    banner.style.cssText = plain
      ? 'color: white; background: red; padding: 10px; margin: 10px 0;'
      : 'color: red; border: 1px solid red; padding: 10px;';
    var root = contentRoot();
    root.insertBefore(banner, root.firstChild);
  }

  window.addEventListener('error', function (event) {
    var text = 'JS Error: ' + event.message + ' at ' + event.lineno + ':' + event.colno;
    log(text);
    showBanner(text, true);
  });
  var previousError = console.error;
  console.error = function () {
    log('Console Error: ' + Array.prototype.map.call(arguments, function (a) { return String(a); }).join(' '));
    return previousError.apply(console, arguments);
  };

  // ---- blocks ------------------------------------------------------------------------------

  function isBanner(node) { return node.nodeType === 1 && node.classList.contains('wren-error-banner'); }
  function blocksOf(parent) {
    var out = [];
    for (var n = parent.firstChild; n; n = n.nextSibling) if (!isBanner(n)) out.push(n);
    return out;
  }
  function blockKey(node) {
    if (node.nodeType === 1) return 'e' + node.outerHTML;
    if (node.nodeType === 3) return 't' + node.nodeValue;
    if (node.nodeType === 8) return 'c' + node.nodeValue;
    return 'x';
  }
  function anchorFor(node) {
    var anchor = document.createElement('div');
    anchor.className = 'wren-blk';
    anchor.appendChild(node);
    return anchor;
  }
  // An inert template in a document of its own: nothing in it runs or loads, and parsing there
  // skips the live document's bookkeeping.
  function parseBlocks(html) {
    var template;
    if (window.DOMParser && !/<\/template/i.test(html)) {
      template = new DOMParser().parseFromString('<template>' + html + '</template>', 'text/html').querySelector('template');
    }
    if (!template) {
      template = document.createElement('template');
      template.innerHTML = html;
    }
    return blocksOf(template.content);
  }

  // ---- rendering ---------------------------------------------------------------------------

  function effectiveDark() {
    if (colorSchemeOverride) return colorSchemeOverride === 'dark';
    return !!(window.matchMedia && window.matchMedia('(prefers-color-scheme: dark)').matches);
  }
  function initMermaid() {
    window.mermaid.initialize({ startOnLoad: false, theme: effectiveDark() ? 'dark' : 'default',
                                layout: 'dagre', look: 'classic', securityLevel: 'strict' });
  }
  function queryIn(roots, selector) {
    var out = [];
    roots.forEach(function (root) {
      if (root.matches && root.matches(selector)) out.push(root);
      root.querySelectorAll(selector).forEach(function (el) { out.push(el); });
    });
    return out;
  }
  function escapeHtml(text) { return String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;'); }
  function redBox(div, message, source) {
    div.className = '';
    div.innerHTML = '';
    div.style.cssText = 'color: red; padding: 10px; border: 1px solid red;';
    div.appendChild(document.createTextNode(message));
    var pre = document.createElement('pre');
    pre.textContent = source;
    div.appendChild(pre);
  }
  function postRenderCompleteLater() { window.postRenderComplete(); }

  // Diagrams draw after the render-complete of their body has been posted and post another
  // when drawn; printing waits for them (see print readiness below).
  var diagramsDrawing = 0;
  var diagramsDrawnWaiters = [];
  window.__wrenDiagramsDrawing = function () { return diagramsDrawing > 0; };
  function whenDiagramsDrawn() {
    if (diagramsDrawing === 0) return Promise.resolve();
    return new Promise(function (resolve) { diagramsDrawnWaiters.push(resolve); });
  }
  function diagramDrawEnded() {
    diagramsDrawing -= 1;
    if (diagramsDrawing > 0) return;
    var waiters = diagramsDrawnWaiters;
    diagramsDrawnWaiters = [];
    waiters.forEach(function (resolve) { resolve(); });
  }
  function drawDiagrams(divs) {
    diagramsDrawing += 1;
    return window.mermaid.run({ nodes: divs }).then(function () {
      diagramDrawEnded();
      log('DEBUG: Mermaid run success');
      postRenderCompleteLater();
    }, function (error) {
      diagramDrawEnded();
      var message = error && error.message ? error.message : (function () {
        try { return JSON.stringify(error); } catch (e) { return String(error); }
      })();
      if (message === undefined) message = String(error);
      log('DEBUG: Mermaid run error: ' + message);
      divs.forEach(function (div) {
        var source = div.dataset.mermaidSource || '';
        var box = document.createElement('div');
        if (div.parentNode) div.parentNode.replaceChild(box, div);
        redBox(box, 'Mermaid render error: ' + escapeHtml(message), source);
      });
      postRenderCompleteLater();
    });
  }

  // Returns whether diagram sources were left undrawn (only after a failed setup).
  function renderDiagrams(roots) {
    var codes = queryIn(roots, 'pre code.language-mermaid, pre code.mermaid');
    log('DEBUG: Found ' + codes.length + ' mermaid code blocks');
    var made = [];
    try {
      codes.forEach(function (code) {
        var pre = code.closest('pre');
        var source = code.textContent;
        var div = document.createElement('div');
        div.className = 'mermaid';
        div.textContent = source;
        div.dataset.mermaidSource = source;
        pre.parentNode.replaceChild(div, pre);
        if (!window.mermaid) redBox(div, MERMAID_LOAD_FAILED, source);
        else made.push(div);
      });
      // The active-block preview sends its diagram as the div itself, with its source as text.
      queryIn(roots, 'div.mermaid').forEach(function (div) {
        if (div.dataset.mermaidSource !== undefined || div.hasAttribute('data-processed')) return;
        var source = div.textContent;
        div.dataset.mermaidSource = source;
        if (!window.mermaid) redBox(div, MERMAID_LOAD_FAILED, source);
        else made.push(div);
      });
      if (made.length && window.mermaid) {
        initMermaid();
        drawDiagrams(made);
      }
      return false;
    } catch (error) {
      showBanner('Mermaid Setup Error: ' + error, false);
      return !!window.mermaid && made.length > 0;
    }
  }

  function extendGrammars() {
    var Prism = window.Prism;
    function add(name, tokens) {
      if (grammarsExtended[name] || !Prism.languages[name]) return;
      Prism.languages.insertBefore(name, 'punctuation', tokens);
      grammarsExtended[name] = true;
    }
    var methodCall = { pattern: /\b[A-Za-z_]\w*(?=\s*\()/, alias: 'function' };
    var propertyAccess = { pattern: /(\.)[A-Za-z_]\w*/, lookbehind: true, alias: 'property' };
    add('python', { 'method-call': methodCall, 'self-keyword': { pattern: /\bself\b/, alias: 'keyword' }, 'property-access': propertyAccess });
    add('swift', { 'method-call': methodCall, 'property-access': propertyAccess });
  }
  // Prism and its autoloader look languages up by name in plain objects, where "constructor"
  // or "__proto__" find what every object has instead of a grammar. Code named so is left as
  // it stands, as code of any language Prism does not know is.
  function namesAGrammarSafely(code) {
    var language = window.Prism.util.getLanguage(code);
    return !(language in Object.prototype) || Object.prototype.hasOwnProperty.call(window.Prism.languages, language);
  }
  var languageNamesGuarded = false;
  function guardLanguageNames() {
    if (languageNamesGuarded) return;
    window.Prism.hooks.add('before-all-elements-highlight', function (env) {
      env.elements = env.elements.filter(namesAGrammarSafely);
    });
    languageNamesGuarded = true;
  }
  function highlightCode(roots) {
    if (!window.Prism) return;
    try {
      extendGrammars();
      guardLanguageNames();
      roots.forEach(function (root) {
        if (root.tagName === 'CODE' && /\b(language|lang)-/.test(root.className)) {
          if (namesAGrammarSafely(root)) window.Prism.highlightElement(root);
        } else {
          window.Prism.highlightAllUnder(root);
        }
      });
    } catch (error) {
      showBanner('Prism Error: ' + error, false);
    }
  }

  function codeCards(roots) {
    try {
      queryIn(roots, 'pre').forEach(function (pre) {
        var code = pre.querySelector('code');
        if (!code || pre.closest('.code-block-wrapper')) return;
        var languageClass = Array.prototype.filter.call(code.classList, function (c) { return c.indexOf('language-') === 0; })[0];
        var language = languageClass ? languageClass.slice('language-'.length) : '';
        var wrapper = document.createElement('div');
        wrapper.className = 'code-block-wrapper';
        var header = document.createElement('div');
        header.className = 'code-block-header';
        var left = document.createElement('div');
        left.className = 'code-block-left';
        var dots = document.createElement('span');
        dots.className = 'code-block-dots';
        ['dot dot-red', 'dot dot-yellow', 'dot dot-green'].forEach(function (c) {
          var dot = document.createElement('span');
          dot.className = c;
          dots.appendChild(dot);
        });
        left.appendChild(dots);
        if (language && language !== 'none') {
          var label = document.createElement('span');
          label.className = 'code-block-lang';
          label.textContent = language;
          left.appendChild(label);
        }
        var copy = document.createElement('button');
        copy.className = 'code-block-copy';
        copy.type = 'button';
        copy.setAttribute('aria-label', 'Copy code');
        copy.innerHTML = COPY_ICON;
        copy.addEventListener('click', function () {
          var clipboard = navigator.clipboard;
          if (!clipboard || !clipboard.writeText) return;
          clipboard.writeText(code.innerText !== undefined ? code.innerText : code.textContent).then(function () {
            copy.classList.add('copied');
            setTimeout(function () { copy.classList.remove('copied'); }, COPIED_MS);
          }, function () {});
        });
        header.appendChild(left);
        header.appendChild(copy);
        pre.parentNode.replaceChild(wrapper, pre);
        wrapper.appendChild(header);
        wrapper.appendChild(pre);
      });
    } catch (error) {
      log('Console Error: code block card setup failed: ' + error);
    }
  }

  function typesetMath(roots) {
    if (!window.katex) return;
    try {
      [['.math-block', true], ['.math-inline', false]].forEach(function (kind) {
        queryIn(roots, kind[0]).forEach(function (el) {
          if (el.dataset.wrenKatex === '1') return;
          el.dataset.wrenKatex = '1';
          window.katex.render(el.textContent, el, { displayMode: kind[1], throwOnError: false });
        });
      });
      if (window.renderMathInElement) {
        roots.forEach(function (root) {
          window.renderMathInElement(root, {
            delimiters: [{ left: '$$', right: '$$', display: true }, { left: '$', right: '$', display: false },
                         { left: '\\(', right: '\\)', display: false }, { left: '\\[', right: '\\]', display: true }],
            throwOnError: false,
          });
        });
      }
      queryIn(roots, '.katex').forEach(function (el) {
        if (el.hasAttribute('aria-label')) return;
        var annotation = el.querySelector('annotation[encoding="application/x-tex"]');
        if (!annotation) return;
        el.setAttribute('role', 'math');
        el.setAttribute('aria-label', annotation.textContent.trim());
      });
    } catch (error) {
      showBanner('KaTeX Error: ' + error, false);
    }
  }

  function renderRoots(roots) {
    var diagramsLeft = renderDiagrams(roots);
    highlightCode(roots);
    codeCards(roots);
    typesetMath(roots);
    if (!diagramsLeft) window.postRenderComplete();
  }
  window.renderAll = function () { renderRoots([contentRoot()]); };

  // ---- minimap -----------------------------------------------------------------------------

  function scheduleMinimapBuild() {
    if (minimapTimer !== null) clearTimeout(minimapTimer);
    minimapTimer = setTimeout(function () {
      minimapTimer = null;
      if (!window.DomMinimap) return;
      if (!previewMinimap) {
        previewMinimap = window.DomMinimap.create({
          content: contentRoot(),
          scrollElement: window.__wrenScrollMode === 'container' ? window.__wrenScrollEl || document.getElementById('wren-scroll') : null,
          width: 88,
          enabled: window.__minimapEnabled,
        });
      } else {
        previewMinimap.refresh();
      }
    }, MINIMAP_SETTLE_MS);
  }
  function updateMinimap() {
    if (!window.DomMinimap) return;
    var splice = pendingSplice;
    pendingSplice = null;
    if (previewMinimap && splice && minimapTimer === null && typeof previewMinimap.spliceChildren === 'function') {
      previewMinimap.spliceChildren(splice.start, splice.removed, splice.added);
    } else {
      scheduleMinimapBuild();
    }
  }
  window.__wrenMinimapPending = function () { return minimapTimer !== null; };
  window.postRenderComplete = function () {
    log('RENDER_COMPLETE');
    updateMinimap();
  };
  window.setMinimapEnabled = function (flag) {
    window.__minimapEnabled = !!flag;
    if (previewMinimap) previewMinimap.setEnabled(window.__minimapEnabled);
    else if (window.__minimapEnabled) scheduleMinimapBuild();
  };

  // ---- content updates ---------------------------------------------------------------------

  function childIndex(node) {
    var index = 0;
    for (var n = node.previousSibling; n; n = n.previousSibling) index++;
    return index;
  }

  function escapeText(text) {
    return text.replace(/&/g, '&amp;').replace(/\u00a0/g, '&nbsp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
  }
  function sourceOf(node, key) {
    if (node.nodeType === 1) return key.slice(1);
    if (node.nodeType === 3) return escapeText(node.nodeValue);
    if (node.nodeType === 8) return '<!--' + node.nodeValue + '-->';
    return null;
  }
  // The keys of parsed blocks, and their sources when those spell `html` exactly.
  function describe(nodes, html) {
    var keys = nodes.map(blockKey);
    var sources = nodes.map(function (node, i) { return sourceOf(node, keys[i]); });
    var exact = sources.indexOf(null) < 0 && sources.join('') === html;
    return { nodes: nodes, keys: keys, sources: exact ? sources : null };
  }

  // Parses only the blocks the text change can touch, when the last body spelled its blocks
  // exactly: blocks wholly inside the unchanged head and tail keep their keys. Gives the same
  // keys as parsing everything, or null when that cannot be shown.
  function reparseChanged(html) {
    if (lastSources === null || lastHtml === null) return null;
    var old = lastHtml;
    var limit = Math.min(old.length, html.length);
    var head = 0;
    while (head < limit && old.charCodeAt(head) === html.charCodeAt(head)) head++;
    var tailChars = 0;
    while (tailChars < limit - head && old.charCodeAt(old.length - 1 - tailChars) === html.charCodeAt(html.length - 1 - tailChars)) tailChars++;
    var n = lastSources.length;
    var p = 0;
    var start = 0;
    while (p < n && start + lastSources[p].length <= head) start += lastSources[p++].length;
    // One block back on each side: the block next to the change may join with it.
    if (p > 0) start -= lastSources[--p].length;
    var s = 0;
    var tail = 0;
    while (s < n - p && tail + lastSources[n - 1 - s].length <= tailChars) tail += lastSources[n - 1 - s++].length;
    if (s > 0) tail -= lastSources[n - 1 - --s].length;
    if (start + tail > html.length) return null;
    var middleHtml = html.slice(start, html.length - tail);
    var middle = describe(parseBlocks(middleHtml), middleHtml);
    if (middle.sources === null) return null;
    var isText = function (key) { return key !== undefined && key.charAt(0) === 't'; };
    var firstKey = middle.keys.length ? middle.keys[0] : lastBlocks[n - s];
    var lastKey = middle.keys.length ? middle.keys[middle.keys.length - 1] : lastBlocks[p - 1];
    if ((p > 0 && isText(lastBlocks[p - 1]) && isText(firstKey)) || (s > 0 && isText(lastBlocks[n - s]) && isText(lastKey))) return null;
    var nodes = [];
    middle.nodes.forEach(function (node, i) { nodes[p + i] = node; });
    return {
      nodes: nodes,
      keys: lastBlocks.slice(0, p).concat(middle.keys, lastBlocks.slice(n - s)),
      sources: lastSources.slice(0, p).concat(middle.sources, lastSources.slice(n - s)),
    };
  }

  function applyIncremental(html) {
    if (lastBlocks === null) return false;
    var root = contentRoot();
    var live = blocksOf(root);
    if (live.length !== lastBlocks.length) return false;
    var parsed = reparseChanged(html) || describe(parseBlocks(html), html);
    var incoming = parsed.nodes;
    var keys = parsed.keys;
    var n = lastBlocks.length;
    var m = keys.length;
    var p = 0;
    while (p < n && p < m && lastBlocks[p] === keys[p]) p++;
    var s = 0;
    while (s < n - p && s < m - p && lastBlocks[n - 1 - s] === keys[m - 1 - s]) s++;
    var removed = n - p - s;
    var added = m - p - s;
    if (removed === 0 && added === 0) {
      lastBlocks = keys;
      lastSources = parsed.sources;
      return true;
    }
    if (removed + added > MAX_INCREMENTAL_BLOCKS) return false;
    var insertionPoint = n - s < n ? live[n - s] : null;
    for (var i = p; i < n - s; i++) if (live[i].parentNode === root) root.removeChild(live[i]);
    var anchors = [];
    for (var j = p; j < m - s; j++) {
      var anchor = anchorFor(incoming[j]);
      root.insertBefore(anchor, insertionPoint);
      anchors.push(anchor);
    }
    lastBlocks = keys;
    lastSources = parsed.sources;
    var first = anchors.length ? anchors[0] : insertionPoint;
    pendingSplice = { start: first ? childIndex(first) : root.childNodes.length, removed: removed, added: added };
    if (anchors.length) renderRoots(anchors);
    else window.postRenderComplete();
    return true;
  }

  window.__wrenApplyContent = function (html, resetScroll) {
    var scroller = window.__wrenScrollEl || document.getElementById('wren-scroll');
    var left = scroller ? scroller.scrollLeft : window.scrollX;
    var top = scroller ? scroller.scrollTop : window.scrollY;
    if (html === lastHtml && lastBlocks !== null) {
      window.__wrenLastApplyWasIncremental = true;
      return;
    }
    var incremental = !resetScroll && applyIncremental(html);
    if (!incremental) {
      var blocks = parseBlocks(html);
      var described = describe(blocks, html);
      lastBlocks = described.keys;
      lastSources = described.sources;
      var root = contentRoot();
      while (root.firstChild) root.removeChild(root.firstChild);
      blocks.forEach(function (block) { root.appendChild(anchorFor(block)); });
      pendingSplice = null;
      renderRoots([root]);
    }
    lastHtml = html;
    window.__wrenLastApplyWasIncremental = incremental;
    void document.body.offsetHeight;
    if (resetScroll) { left = 0; top = 0; }
    if (scroller) { scroller.scrollLeft = left; scroller.scrollTop = top; } else window.scrollTo(left, top);
  };

  window.__wrenSetZoom = function (scale) {
    var root = contentRoot();
    if (scale === null || scale === undefined) {
      root.style.transform = '';
      root.style.transformOrigin = '';
    } else {
      root.style.transformOrigin = '0 0';
      root.style.transform = 'scale(' + scale + ')';
    }
  };

  // ---- colour scheme -----------------------------------------------------------------------

  // A target keeps being one after its media was switched to "all" or "not all".
  function firstMedia(key, current) { return schemeOriginals.has(key) ? schemeOriginals.get(key) : current; }
  function schemeTargets() {
    var targets = [];
    document.querySelectorAll('link[rel~="stylesheet"][media]').forEach(function (link) {
      if (firstMedia(link, link.media).indexOf('prefers-color-scheme') >= 0) targets.push({ key: link, get: function () { return link.media; }, set: function (m) { link.media = m; } });
    });
    function walk(rules) {
      Array.prototype.forEach.call(rules, function (rule) {
        if (rule.media && rule.cssRules) {
          if (firstMedia(rule, rule.media.mediaText).indexOf('prefers-color-scheme') >= 0) {
            targets.push({ key: rule, get: function () { return rule.media.mediaText; }, set: function (m) { rule.media.mediaText = m; } });
          }
          walk(rule.cssRules);
        }
      });
    }
    Array.prototype.forEach.call(document.styleSheets, function (sheet) {
      var rules;
      try { rules = sheet.cssRules; } catch (e) { return; } // another origin
      if (rules) walk(rules);
    });
    return targets;
  }
  function redrawDiagrams() {
    if (!window.mermaid) { window.postRenderComplete(); return; }
    initMermaid();
    var divs = Array.prototype.filter.call(contentRoot().querySelectorAll('div.mermaid'), function (div) {
      return div.dataset.mermaidSource !== undefined;
    });
    if (!divs.length) { window.postRenderComplete(); return; }
    divs.forEach(function (div) {
      div.removeAttribute('data-processed');
      div.textContent = div.dataset.mermaidSource;
    });
    drawDiagrams(divs);
  }
  window.__wrenSetColorScheme = function (scheme) {
    var override = scheme === 'dark' || scheme === 'light' ? scheme : null;
    if (override === colorSchemeOverride) return;
    var wasDark = effectiveDark();
    colorSchemeOverride = override;
    schemeTargets().forEach(function (target) {
      if (!schemeOriginals.has(target.key)) schemeOriginals.set(target.key, target.get());
      var original = schemeOriginals.get(target.key);
      if (override === null) { target.set(original); return; }
      var asksDark = /prefers-color-scheme:\s*dark/.test(original);
      target.set((asksDark && override === 'dark') || (!asksDark && override === 'light') ? 'all' : 'not all');
    });
    if (effectiveDark() !== wasDark) redrawDiagrams();
  };

  // ---- code languages on demand ------------------------------------------------------------

  window.__wrenPrismBridge = function (url, success, error) {
    var match = /prism-([A-Za-z0-9-]+?)(?:\.min)?\.js$/.exec(String(url));
    var bridge = window.WRENBridge;
    if (!match || !bridge || typeof bridge.loadPrismLanguage !== 'function') {
      if (error) error();
      return;
    }
    var id = 'r' + (++window.__wrenPrismSeq);
    window.__wrenPrismCallbacks[id] = { success: success, error: error };
    bridge.loadPrismLanguage(match[1], id);
  };
  window.__wrenPrismResolve = function (id, source) {
    var callbacks = window.__wrenPrismCallbacks[id];
    if (!callbacks) return;
    delete window.__wrenPrismCallbacks[id];
    if (source === null || source === undefined) {
      if (callbacks.error) callbacks.error();
      return;
    }
    try {
      (0, eval)(source);
    } catch (e) {
      log('Console Error: prism bridge eval failed: ' + e);
      if (callbacks.error) callbacks.error();
      return;
    }
    if (callbacks.success) callbacks.success();
  };

  // ---- print readiness ---------------------------------------------------------------------

  // A printed page must be the page a reader sees: loaded (stylesheets, images), its body
  // rendered, no diagram still drawing, and every font its text uses arrived, since text whose
  // font is still loading is laid out blank. Drawn diagrams and typeset math can ask for fonts
  // nobody had asked for before, so the checks repeat until one round finds nothing pending.
  var markBodyRendered;
  var bodyRendered = new Promise(function (resolve) { markBodyRendered = resolve; });
  function whenLoaded() {
    if (document.readyState === 'complete') return Promise.resolve();
    return new Promise(function (resolve) { window.addEventListener('load', resolve, { once: true }); });
  }
  function whenFontsReady() {
    if (!document.fonts) return Promise.resolve();
    // Laying the page out is what starts the loads of the fonts its text needs.
    void document.body.offsetHeight;
    return document.fonts.ready;
  }
  function nothingPending() {
    return diagramsDrawing === 0 && (!document.fonts || document.fonts.status === 'loaded');
  }
  function settle() {
    return whenDiagramsDrawn().then(whenFontsReady).then(function () { return nothingPending() ? true : settle(); });
  }
  window.__wrenPrintReady = function () {
    return Promise.all([whenLoaded(), bodyRendered]).then(settle);
  };

  // ---- start -------------------------------------------------------------------------------

  function start() {
    window.__wrenScrollEl = document.getElementById('wren-scroll');
    window.renderAll();
    markBodyRendered();
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else start();
  if (window.matchMedia) {
    var query = window.matchMedia('(prefers-color-scheme: dark)');
    var onChange = function () { if (colorSchemeOverride === null) redrawDiagrams(); };
    if (query.addEventListener) query.addEventListener('change', onChange);
    else if (query.addListener) query.addListener(onChange);
  }
})();
