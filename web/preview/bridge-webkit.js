// The preview page's bridge to the GTK host: log lines, Prism language requests, and clicks on
// links into the workspace, which the window follows as wiki links instead of navigating.
(function () {
  'use strict';
  function post(handler, body) {
    var handlers = window.webkit && window.webkit.messageHandlers;
    if (handlers && handlers[handler]) handlers[handler].postMessage(body);
  }

  window.WRENBridge = {
    log: function (text) { post('previewLogging', String(text)); },
    loadPrismLanguage: function (id, reqId) { post('prismLanguageLoader', { id: String(id), reqId: String(reqId) }); }
  };

  // A link with no scheme of its own ("Other Note", "Folder/Note.md") names a note; anchors
  // within the page and links with a scheme are left to navigation and the host's link policy.
  function noteTarget(anchor) {
    var href = anchor.getAttribute('href');
    if (href === null || href === '' || href.charAt(0) === '#') return null;
    if (/^[A-Za-z][A-Za-z0-9+.-]*:/.test(href) || href.indexOf('//') === 0) return null;
    return href;
  }

  document.addEventListener('click', function (event) {
    if (event.defaultPrevented || event.button !== 0) return;
    var node = event.target;
    while (node && !(node.tagName && node.tagName.toLowerCase() === 'a')) node = node.parentNode;
    if (!node) return;
    var target = noteTarget(node);
    if (target === null) return;
    event.preventDefault();
    post('wikiLinkNavigation', target);
  }, true);
})();
