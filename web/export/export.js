// The exported page: typesets math and draws diagrams once the page has loaded, with the
// libraries the page loads from the CDN; without them the sources stay as written.
document.addEventListener('DOMContentLoaded', function () {
  'use strict';
  function typeset(selector, displayMode) {
    if (!window.katex) return;
    document.querySelectorAll(selector).forEach(function (el) {
      try {
        window.katex.render(el.textContent, el, { displayMode: displayMode, throwOnError: false });
      } catch (e) {
        console.error(e);
      }
    });
  }
  typeset('.math-block', true);
  typeset('.math-inline', false);
  if (window.renderMathInElement) {
    window.renderMathInElement(document.body, {
      delimiters: [
        { left: '$$', right: '$$', display: true },
        { left: '$', right: '$', display: false },
        { left: '\\(', right: '\\)', display: false },
        { left: '\\[', right: '\\]', display: true }
      ],
      throwOnError: false
    });
  }
  if (window.mermaid) {
    // The preview's pins, so a shared file draws as the preview did and stays sandboxed.
    window.mermaid.initialize({ startOnLoad: false, theme: 'default', layout: 'dagre', look: 'classic',
                                securityLevel: 'strict' });
    document.querySelectorAll('pre > code.language-mermaid').forEach(function (code) {
      var div = document.createElement('div');
      div.className = 'mermaid';
      div.textContent = code.textContent;
      code.parentNode.replaceWith(div);
    });
    window.mermaid.run();
  }
});
