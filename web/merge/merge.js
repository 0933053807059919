// The merge window: three read-only texts and one editable result; every hunk is marked, taken
// from a side or edited by hand, and the result goes to the host once no conflict is open.
(function () {
  'use strict';
  var page = wrenCodePage.start('WRENMergeBridge');
  var config = window.__wrenMergeConfig || {};
  var COMPACT_BELOW = 700;
  var PANES = [['yours', 'yoursStart', 'yoursLen'], ['base', 'baseStart', 'baseLen'], ['disk', 'diskStart', 'diskLen']];
  var KIND_CLASS = { yours: 'yours', onDisk: 'disk', same: 'same', conflict: 'conflict' };
  var CHROME_VARS = [['--chrome-bg', 'chromeBg'], ['--chrome-text', 'chromeText'], ['--chrome-muted', 'chromeMuted'],
    ['--chrome-border', 'chromeBorder'], ['--accent', 'accent'], ['--editor-bg', 'editorBg'],
    ['--yours-bg', 'yoursLineBg'], ['--disk-bg', 'diskLineBg'], ['--conflict-bg', 'conflictLineBg'],
    ['--same-bg', 'sameLineBg'], ['--yours-marker', 'yoursMarker'], ['--disk-marker', 'diskMarker'],
    ['--conflict-marker', 'conflictMarker']];

  var state = { hunks: [], lines: { base: [], yours: [], disk: [] }, regions: [], resolved: [], snapshot: [],
                taken: [], saved: new Map(), current: -1, ownEdit: false, busy: false };
  var chosenPane = 'yours';

  function $(id) { return document.getElementById(id); }

  function applyChromeColors(colors) {
    colors = colors || {};
    CHROME_VARS.forEach(function (pair) {
      var value = colors[pair[1]];
      if (typeof value === 'string' && value !== '') document.documentElement.style.setProperty(pair[0], value);
    });
  }
  applyChromeColors(config.theme);

  function splitLines(text) { return (text || '').match(/[^\n]*\n|[^\n]+$/g) || []; }
  function sideText(pane, hunk, startKey, lenKey) {
    return state.lines[pane].slice(hunk[startKey], hunk[startKey] + hunk[lenKey]).join('');
  }
  function side(hunk, pane) {
    var p = PANES.filter(function (x) { return x[0] === pane; })[0];
    return sideText(pane, hunk, p[1], p[2]);
  }

  wrenCodePage.loadEditor(function (monaco) {
    var Stickiness = monaco.editor.TrackedRangeStickiness;

    window.wrenApplyTheme = function (colors) {
      applyChromeColors(colors);
      monaco.editor.defineTheme('mergeTheme', wrenCodePage.themeData(colors || {}));
      monaco.editor.setTheme('mergeTheme');
    };
    window.wrenApplyTheme(config.theme);

    var fontSize = wrenCodePage.fontSize(config.fontSize, 14);
    function makeEditor(host, readOnly) {
      return monaco.editor.create($(host), wrenCodePage.editorOptions({
        model: monaco.editor.createModel('', 'markdown'),
        theme: 'mergeTheme', automaticLayout: true, fontSize: fontSize, readOnly: readOnly,
        minimap: { enabled: false }, wordWrap: 'on', scrollBeyondLastLine: false, lineNumbersMinChars: 4,
        glyphMargin: false, renderLineHighlight: readOnly ? 'none' : 'line',
        quickSuggestions: false, suggestOnTriggerCharacters: false, wordBasedSuggestions: 'off',
        parameterHints: { enabled: false }, acceptSuggestionOnEnter: 'off', tabCompletion: 'off',
      }));
    }
    var panes = { yours: makeEditor('pane-yours', true), base: makeEditor('pane-base', true), disk: makeEditor('pane-disk', true) };
    var result = makeEditor('result', false);
    var model = result.getModel();
    window.wrenResultEditor = result;
    var paneDecorations = {
      yours: panes.yours.createDecorationsCollection(), base: panes.base.createDecorationsCollection(),
      disk: panes.disk.createDecorationsCollection(),
    };
    var resultDecorations = result.createDecorationsCollection();

    // ---- regions ---------------------------------------------------------------------------

    function maxColumn(line) { return model.getLineMaxColumn(line); }
    function resultRange(start, length) {
      var c = model.getLineCount();
      var sLine = start + 1 <= c ? start + 1 : c;
      var sCol = start + 1 <= c ? 1 : maxColumn(c);
      if (length === 0) return new monaco.Range(sLine, sCol, sLine, sCol);
      var endLine = start + length + 1;
      if (endLine > c) return new monaco.Range(sLine, sCol, c, maxColumn(c));
      return new monaco.Range(sLine, sCol, endLine, 1);
    }
    function regionRange(i) { return state.regions[i].getRange(0) || state.regions[i].getRanges()[0]; }
    function regionText(i) { return model.getValueInRange(regionRange(i)); }
    function track(i, range) {
      // An empty conflict grows, so typing where one side deleted lines can resolve it.
      var grows = state.hunks[i].kind === 'conflict' && range.isEmpty();
      state.regions[i].set([{ range: range, options: { description: 'merge-region',
        stickiness: grows ? Stickiness.AlwaysGrowsWhenTypingAtEdges : Stickiness.NeverGrowsWhenTypingAtEdges } }]);
    }
    function retrackAll() { for (var i = 0; i < state.regions.length; i++) track(i, regionRange(i)); }
    function recompute() {
      state.resolved = state.hunks.map(function (h, i) {
        return h.kind === 'conflict' && (state.taken[i] || regionText(i) !== state.snapshot[i]);
      });
    }
    function saveState() {
      state.saved.set(model.getAlternativeVersionId(), {
        ranges: state.regions.map(function (r, i) { return regionRange(i); }),
        snapshot: state.snapshot.slice(), taken: state.taken.slice(),
      });
    }
    function restoreState(versionId) {
      var saved = state.saved.get(versionId);
      if (!saved) return;
      saved.ranges.forEach(function (range, i) { track(i, range); });
      state.snapshot = saved.snapshot.slice();
      state.taken = saved.taken.slice();
    }

    function replaceRegion(i, text) {
      var offsets = state.regions.map(function (r, j) {
        var range = regionRange(j);
        return [model.getOffsetAt(range.getStartPosition()), model.getOffsetAt(range.getEndPosition())];
      });
      var s0 = offsets[i][0];
      var e0 = offsets[i][1];
      var newLength = text.replace(/\r\n|\r|\n/g, model.getEOL()).length;
      var delta = newLength - (e0 - s0);
      state.ownEdit = true;
      try {
        result.pushUndoStop();
        result.executeEdits('merge', [{ range: regionRange(i), text: text, forceMoveMarkers: false }]);
        result.pushUndoStop();
      } finally {
        state.ownEdit = false;
      }
      offsets.forEach(function (o, j) {
        var s = o[0];
        var e = o[1];
        if (j === i) { s = s0; e = s0 + newLength; }
        else if (s > e0 || (s === e0 && (e > e0 || j > i))) { s += delta; e += delta; }
        else if (!(e < s0 || (e === s0 && (s < s0 || j < i)))) { s = Math.min(s, s0); e = Math.max(Math.min(e + delta, s0 + newLength), s); }
        track(j, monaco.Range.fromPositions(model.getPositionAt(s), model.getPositionAt(e)));
      });
      state.snapshot[i] = regionText(i);
    }

    // ---- painting and toolbar --------------------------------------------------------------

    function lineDecoration(startLine, endLine, cls, gutter) {
      var options = { description: 'merge-paint', isWholeLine: true, className: cls };
      if (gutter) options.linesDecorationsClassName = gutter;
      return { range: new monaco.Range(startLine, 1, endLine, 1), options: options };
    }
    function paintPanes() {
      PANES.forEach(function (p) {
        var paneModel = panes[p[0]].getModel();
        var decorations = state.hunks.map(function (h, i) {
          var kc = KIND_CLASS[h.kind] || 'conflict';
          var current = i === state.current ? ' mrg-current' : '';
          if (h[p[2]] > 0) return lineDecoration(h[p[1]] + 1, h[p[1]] + h[p[2]], 'mrg-' + kc + current, 'mrg-gutter-' + kc);
          var line = Math.min(h[p[1]] + 1, paneModel.getLineCount());
          return lineDecoration(line, line, 'mrg-ins-' + kc + current);
        });
        paneDecorations[p[0]].set(decorations);
      });
    }
    function paintResult() {
      var decorations = state.hunks.map(function (h, i) {
        var kc = h.kind === 'conflict' && state.resolved[i] ? 'resolved' : KIND_CLASS[h.kind] || 'conflict';
        var current = i === state.current ? ' mrg-current' : '';
        var r = regionRange(i);
        if (r.isEmpty()) return lineDecoration(r.startLineNumber, r.startLineNumber, 'mrg-ins-' + kc + current);
        var endLine = r.endColumn === 1 && r.endLineNumber > r.startLineNumber ? r.endLineNumber - 1 : r.endLineNumber;
        return lineDecoration(r.startLineNumber, endLine, 'mrg-' + kc + current, 'mrg-gutter-' + kc);
      });
      resultDecorations.set(decorations);
    }
    function repaint() { paintPanes(); paintResult(); }

    function conflictsLeft() {
      return state.hunks.filter(function (h, i) { return h.kind === 'conflict' && !state.resolved[i]; }).length;
    }
    function updateToolbar() {
      var left = conflictsLeft();
      var count = $('count');
      count.textContent = left === 0 ? 'No conflicts left' : left === 1 ? '1 conflict left' : left + ' conflicts left';
      count.classList.toggle('clear', left === 0);
      var none = state.hunks.length === 0;
      ['prev', 'next', 'take-yours', 'take-disk', 'take-both-yours', 'take-both-disk'].forEach(function (id) { $(id).disabled = none; });
      $('apply').disabled = left > 0 || state.busy;
      page.post({ type: 'state', conflicts_left: left, current_hunk: state.current });
    }
    function reveal() {
      if (state.current < 0) return;
      var h = state.hunks[state.current];
      PANES.forEach(function (p) {
        panes[p[0]].revealLineInCenterIfOutsideViewport(Math.min(h[p[1]] + 1, panes[p[0]].getModel().getLineCount()));
      });
      result.revealLineInCenterIfOutsideViewport(regionRange(state.current).startLineNumber);
    }
    function go(i) {
      var n = state.hunks.length;
      if (n === 0) return;
      state.current = ((i % n) + n) % n;
      repaint();
      reveal();
      updateToolbar();
    }

    function take(which) {
      if (state.current < 0) return;
      var i = state.current;
      var h = state.hunks[i];
      var yours = side(h, 'yours');
      var disk = side(h, 'disk');
      function join(a, b) { return a !== '' && b !== '' && !a.endsWith('\n') ? a + '\n' + b : a + b; }
      var text = which === 'yours' ? yours : which === 'disk' ? disk : which === 'both-yours' ? join(yours, disk) : join(disk, yours);
      replaceRegion(i, text);
      if (h.kind === 'conflict') state.taken[i] = true;
      recompute();
      saveState();
      paintResult();
      updateToolbar();
    }

    // ---- sessions --------------------------------------------------------------------------

    function hunkKey(h) { return JSON.stringify([side(h, 'base'), side(h, 'yours'), side(h, 'disk')]); }
    function hideNotice() {
      $('notice').hidden = true;
      $('notice').textContent = '';
      $('refresh').hidden = true;
    }

    window.wrenSetSession = function (session, keepChoices) {
      session = session || {};
      var choices = keepChoices ? state.hunks.map(function (h, i) {
        return { key: hunkKey(h), text: regionText(i), resolved: state.resolved[i], used: false };
      }) : [];
      state.hunks = Array.isArray(session.hunks) ? session.hunks : [];
      state.lines = { base: splitLines(session.base), yours: splitLines(session.yours), disk: splitLines(session.onDisk) };
      panes.base.getModel().setValue(session.base || '');
      panes.yours.getModel().setValue(session.yours || '');
      panes.disk.getModel().setValue(session.onDisk || '');
      state.ownEdit = true;
      try { model.setValue(session.initialResult || ''); } finally { state.ownEdit = false; }

      state.regions.forEach(function (r) { r.clear(); });
      state.regions = state.hunks.map(function () { return result.createDecorationsCollection(); });
      state.hunks.forEach(function (h, i) { track(i, resultRange(h.resultStart, h.resultLen)); });
      state.saved = new Map();
      state.taken = state.hunks.map(function () { return false; });
      state.snapshot = state.hunks.map(function (h, i) { return regionText(i); });
      retrackAll();
      recompute();
      saveState();

      if (keepChoices) {
        state.hunks.forEach(function (h, i) {
          var key = hunkKey(h);
          var choice = choices.filter(function (c) { return !c.used && c.key === key; })[0];
          if (!choice) return;
          choice.used = true;
          if (choice.text !== regionText(i)) replaceRegion(i, choice.text);
          state.snapshot[i] = regionText(i);
          state.taken[i] = choice.resolved && h.kind === 'conflict';
          recompute();
          saveState();
        });
      }

      var firstOpen = state.hunks.findIndex(function (h, i) { return h.kind === 'conflict' && !state.resolved[i]; });
      state.current = firstOpen >= 0 ? firstOpen : state.hunks.length ? 0 : -1;
      state.busy = false;
      hideNotice();
      repaint();
      updateToolbar();
      reveal();
    };

    window.wrenShowMessage = function (text, canRefresh) {
      $('notice').textContent = text;
      $('notice').hidden = false;
      $('refresh').hidden = !canRefresh;
    };
    window.wrenApplyFailed = function (message, canRefresh) {
      state.busy = false;
      window.wrenShowMessage(message, canRefresh);
      updateToolbar();
    };
    window.wrenMergeState = function () {
      var compact = document.body.classList.contains('compact');
      return JSON.stringify({
        conflictsLeft: conflictsLeft(), current: state.current, resolved: state.resolved.slice(),
        result: model.getValue(), count: $('count').textContent, applyDisabled: $('apply').disabled,
        notice: $('notice').hidden ? '' : $('notice').textContent, compact: compact,
        visiblePane: compact ? chosenPane : 'all', refreshShown: !$('refresh').hidden,
        panes: { yours: panes.yours.getValue(), base: panes.base.getValue(), disk: panes.disk.getValue() },
      });
    };

    // ---- the user's own edits --------------------------------------------------------------

    var followUp = null;
    var undoOrRedo = false;
    model.onDidChangeContent(function (event) {
      if (state.ownEdit) return;
      if (event.isUndoing || event.isRedoing) undoOrRedo = true;
      if (followUp !== null) return;
      // The component gives an undo or redo its version id only after this event.
      followUp = setTimeout(function () {
        followUp = null;
        if (undoOrRedo) restoreState(model.getAlternativeVersionId());
        undoOrRedo = false;
        recompute();
        saveState();
        paintResult();
        updateToolbar();
      }, 0);
    });

    // ---- layout, buttons and keys ----------------------------------------------------------

    function layout() {
      var compact = window.innerWidth < COMPACT_BELOW;
      document.body.classList.toggle('compact', compact);
      $('compact-tabs').hidden = !compact;
      document.querySelectorAll('.pane, #compact-tabs button').forEach(function (el) {
        el.classList.toggle('active', el.getAttribute('data-pane') === chosenPane);
      });
    }
    window.addEventListener('resize', layout);
    document.querySelectorAll('#compact-tabs button').forEach(function (tab) {
      tab.addEventListener('click', function () {
        chosenPane = tab.getAttribute('data-pane');
        layout();
        reveal();
      });
    });

    $('prev').addEventListener('click', function () { go(state.current - 1); });
    $('next').addEventListener('click', function () { go(state.current + 1); });
    $('take-yours').addEventListener('click', function () { take('yours'); });
    $('take-disk').addEventListener('click', function () { take('disk'); });
    $('take-both-yours').addEventListener('click', function () { take('both-yours'); });
    $('take-both-disk').addEventListener('click', function () { take('both-disk'); });
    $('cancel').addEventListener('click', function () { page.post({ type: 'cancel' }); });
    $('refresh').addEventListener('click', function () { page.post({ type: 'refresh' }); });
    $('apply').addEventListener('click', function () {
      if (conflictsLeft() > 0 || state.busy) return;
      state.busy = true;
      updateToolbar();
      page.post({ type: 'apply', result: model.getValue() });
    });

    var TAKE_KEYS = { '1': 'yours', '2': 'disk', '3': 'both-yours', '4': 'both-disk' };
    window.addEventListener('keydown', function (event) {
      var command = event.metaKey || event.ctrlKey;
      var handled = false;
      if (command && !event.altKey && !event.shiftKey && TAKE_KEYS[event.key]) {
        take(TAKE_KEYS[event.key]);
        handled = true;
      } else if (event.altKey && !command && (event.key === 'ArrowUp' || event.key === 'ArrowDown')) {
        go(state.current + (event.key === 'ArrowUp' ? -1 : 1));
        handled = true;
      }
      if (handled) {
        event.preventDefault();
        event.stopPropagation();
      }
    }, true);

    layout();
    window.wrenSetSession(config.session, false);
    page.post({ type: 'ready' });
  });
})();
