// Shared start of the editor, merge and diff page scripts: the bridge guard, error reporting and
// handing the code editor to the page.
var wrenCodePage = (function () {
  'use strict';

  function start(bridgeName) {
    function post(message) {
      var bridge = window[bridgeName];
      if (bridge && typeof bridge.post === 'function') bridge.post(message);
    }
    window.addEventListener('error', function (event) {
      post({ type: 'error', message: event.message + ' at ' + event.lineno + ':' + event.colno });
    });
    var previousError = console.error;
    console.error = function () {
      var parts = Array.prototype.map.call(arguments, function (a) { return String(a); });
      post({ type: 'error', message: 'Console Error: ' + parts.join(' ') });
      return previousError.apply(console, arguments);
    };
    return { post: post };
  }

  // The code editor comes whole in one script the page has already run.
  function loadEditor(ready) {
    if (!window.monaco) throw new Error('The code editor script did not load');
    ready(window.monaco);
  }

  function themeData(theme, extraColors) {
    theme = theme || {};
    var colors = {};
    var pairs = [['editor.background', 'editorBg'], ['editor.lineHighlightBackground', 'editorLineHighlight'],
                 ['editorCursor.foreground', 'editorCursor'], ['editor.selectionBackground', 'editorSelection']]
      .concat(extraColors || []);
    pairs.forEach(function (pair) {
      if (typeof theme[pair[1]] === 'string' && theme[pair[1]] !== '') colors[pair[0]] = theme[pair[1]];
    });
    return { base: theme.isDark === true ? 'vs-dark' : 'vs', inherit: true, rules: [], colors: colors };
  }

  // The configuration's font-size text as a number; `fallback` when missing, zero or not a number.
  function fontSize(value, fallback) {
    var n = Number(value);
    return value === undefined || value === null || !isFinite(n) || n === 0 ? fallback : n;
  }

  // Every code editor's options: the editor never changes a note's characters of its own accord
  // (line and paragraph separators stay as they are, with no offer to remove them).
  function editorOptions(options) {
    return Object.assign({}, options, { unusualLineTerminators: 'off' });
  }

  return { start: start, loadEditor: loadEditor, themeData: themeData, fontSize: fontSize, editorOptions: editorOptions };
})();
