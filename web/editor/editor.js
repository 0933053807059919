// The Markdown editor page: formatting commands, context-menu actions, image and SVG paste,
// the block under the caret and change messages to the host.
(function () {
  'use strict';
  var page = wrenCodePage.start('WRENEditorBridge');
  // Key presses the page has seen since it said it was ready: the host counts the ones it sent,
  // so a save knows whether the text it asks for holds every key typed before it.
  var keysSeen = 0;
  window.addEventListener('keydown', function () { keysSeen++; }, true);
  var config = window.__wrenEditorConfig || {};
  var PLAIN_PASTE_MS = 1000;
  var plainPasteUntil = 0;
  window.wrenIsSvgDocument = false;

  var WRAPS = {
    bold: ['**', '**'], italic: ['*', '*'], underline: ['<u>', '</u>'], strikethrough: ['~~', '~~'],
    'inline-code': ['`', '`'], mermaid: ['```mermaid\ngraph TD\n    A --> B\n', '\n```\n'],
    'math-block': ['$$\n', '\n$$'], 'inline-math': ['$', '$'],
  };
  var PREFIXES = { h1: '# ', h2: '## ', h3: '### ', 'bullet-list': '- ', 'numbered-list': '1. ', blockquote: '> ' };

  // Line items mark every selected line at its start; each kind names the markers it replaces.
  var LINE_KINDS = [
    { prefix: '# ', own: /^# /, family: /^#{1,6} / },
    { prefix: '## ', own: /^## /, family: /^#{1,6} / },
    { prefix: '### ', own: /^### /, family: /^#{1,6} / },
    { prefix: '- ', own: /^[-*+] /, family: /^(?:[-*+]|\d+[.)]) / },
    { prefix: '1. ', own: /^\d+[.)] /, family: /^(?:[-*+]|\d+[.)]) /, numbered: true },
    { prefix: '> ', own: /^> ?/, family: /^> ?/ },
  ];

  // One formatting edit of `text` with the selection [start, end): the span to replace, its new
  // text and the selection after it, as offsets. A line item marks every line the selection
  // touches and removes the marks when they all have them; a wrap puts the markers around the
  // selection without its outer spaces and takes them off again when they are already there.
  function markdownFormatEdit(text, start, end, prefix, suffix) {
    var kind = suffix === '' ? LINE_KINDS.filter(function (k) { return k.prefix === prefix; })[0] : null;
    if (kind) return lineFormatEdit(text, start, end, kind);
    return wrapFormatEdit(text, start, end, prefix, suffix);
  }

  // The markers of "*" and "**" share their character: a run of stars is this item's when it is
  // as long as the marker, or three long (bold and italic together).
  function markerRunFits(marker, run) {
    if (!/^\*+$/.test(marker)) return true;
    return run === marker.length || run === 3;
  }
  function starsAt(text, from, step) {
    var count = 0;
    for (var at = from; at >= 0 && at < text.length && text[at] === '*'; at += step) count++;
    return count;
  }

  function wrapFormatEdit(text, start, end, prefix, suffix) {
    var selected = text.slice(start, end);
    var lead = /^\s*/.exec(selected)[0];
    var trail = /\s*$/.exec(selected.slice(lead.length))[0];
    var from = start + lead.length, to = end - trail.length;
    var inner = text.slice(from, to);
    var toggles = prefix !== '' && suffix !== '';
    if (toggles && inner.length >= prefix.length + suffix.length && inner.startsWith(prefix) && inner.endsWith(suffix) &&
        markerRunFits(prefix, starsAt(inner, 0, 1)) && markerRunFits(suffix, starsAt(inner, inner.length - 1, -1))) {
      var bare = inner.slice(prefix.length, inner.length - suffix.length);
      return { from: from, to: to, insert: bare, selectionStart: from, selectionEnd: from + bare.length };
    }
    if (toggles && text.slice(from - prefix.length, from) === prefix && text.slice(to, to + suffix.length) === suffix &&
        markerRunFits(prefix, starsAt(text, from - 1, -1)) && markerRunFits(suffix, starsAt(text, to, 1))) {
      var outer = from - prefix.length;
      return { from: outer, to: to + suffix.length, insert: inner, selectionStart: outer, selectionEnd: outer + inner.length };
    }
    var inside = from + prefix.length;
    return { from: from, to: to, insert: prefix + inner + suffix, selectionStart: inside, selectionEnd: inside + inner.length };
  }

  function lineFormatEdit(text, start, end, kind) {
    // A selection that ends at the start of a line leaves that line out.
    var last = end > start && text[end - 1] === '\n' ? end - 1 : end;
    var blockStart = text.lastIndexOf('\n', start - 1) + 1;
    var blockEnd = text.indexOf('\n', last);
    if (blockEnd < 0) blockEnd = text.length;
    var lines = text.slice(blockStart, blockEnd).split('\n').map(function (line) {
      var indent = /^[ \t]*/.exec(line)[0];
      var body = line.slice(indent.length);
      var marker = (kind.family.exec(body) || [''])[0];
      return { line: line, indent: indent, body: body, marker: marker, has: kind.own.test(body) };
    });
    // Blank lines between the marked ones stay blank; a blank line alone takes the marker.
    var marked = lines.filter(function (l) { return l.body.trim() !== ''; });
    if (marked.length === 0) marked = lines;
    var removing = marked.every(function (l) { return l.has; });
    marked.forEach(function (l, index) {
      var own = (kind.own.exec(l.body) || [''])[0];
      l.oldMarker = l.has ? own : l.marker;
      if (removing) l.newMarker = '';
      else if (kind.numbered) l.newMarker = (index + 1) + '. ';
      else l.newMarker = l.has ? own : kind.prefix;
    });
    var insert = [], at = blockStart, shifted = blockStart;
    lines.forEach(function (l) {
      l.start = at;
      l.newStart = shifted;
      var changed = l.newMarker !== undefined;
      var old = changed ? l.oldMarker : '';
      var now = changed ? l.newMarker : '';
      l.markerFrom = l.indent.length;
      l.markerTo = l.indent.length + old.length;
      l.delta = now.length - old.length;
      l.newMarkerTo = l.indent.length + now.length;
      insert.push(l.indent + now + l.body.slice(old.length));
      at += l.line.length + 1;
      shifted += l.line.length + l.delta + 1;
    });
    var grown = shifted - at;
    function moved(offset) {
      if (offset > blockEnd) return offset + grown;
      var l = lines.filter(function (x) { return offset >= x.start; }).pop();
      var column = offset - l.start;
      if (column < l.markerFrom) return l.newStart + column;
      if (column < l.markerTo || (column === l.markerTo && l.markerTo === l.markerFrom)) return l.newStart + l.newMarkerTo;
      return l.newStart + column + l.delta;
    }
    return { from: blockStart, to: blockEnd, insert: insert.join('\n'), selectionStart: moved(start), selectionEnd: moved(end) };
  }

  wrenCodePage.loadEditor(function (monaco) {
    // Fenced "svg" blocks are coloured as XML, and either name selects an SVG document's language.
    monaco.languages.register({ id: 'xml', aliases: ['SVG', 'svg'] });

    var editor = null;

    function isReadOnly() { return editor.getOption(monaco.editor.EditorOption.readOnly); }

    // Applies one formatting edit (see markdownFormatEdit) as its own undo step, with the
    // selection it leaves.
    window.formatMarkdown = function (prefix, suffix) {
      if (!editor || isReadOnly()) return;
      var model = editor.getModel();
      var selection = editor.getSelection();
      var edit = markdownFormatEdit(model.getValue(), model.getOffsetAt(selection.getStartPosition()),
                                    model.getOffsetAt(selection.getEndPosition()), prefix, suffix);
      var range = monaco.Range.fromPositions(model.getPositionAt(edit.from), model.getPositionAt(edit.to));
      editor.pushUndoStop();
      editor.executeEdits('formatting', [{ range: range, text: edit.insert }], function () {
        return [monaco.Selection.fromPositions(model.getPositionAt(edit.selectionStart),
                                               model.getPositionAt(edit.selectionEnd))];
      });
      editor.pushUndoStop();
      editor.focus();
    };

    window.formatLinePrefix = function (prefix) { window.formatMarkdown(prefix, ''); };

    window.applyFormat = function (name) {
      if (!editor || isReadOnly() || window.wrenIsSvgDocument) return false;
      if (Object.prototype.hasOwnProperty.call(WRAPS, name)) window.formatMarkdown(WRAPS[name][0], WRAPS[name][1]);
      else if (Object.prototype.hasOwnProperty.call(PREFIXES, name)) window.formatLinePrefix(PREFIXES[name]);
      else return false;
      return true;
    };

    // Edits whose resulting text the host already holds are not sent back to it.
    var hostEditing = false;
    function editAsHost(edit) {
      hostEditing = true;
      try { edit(); } finally { hostEditing = false; }
    }

    // The changes posted to the host, kept until it says it has taken them.
    var posted = [];
    var postedUnits = 0;
    function forgetPosted(count) {
      posted.splice(0, count).forEach(function (change) {
        change.edits.forEach(function (e) { postedUnits -= e[2].length; });
      });
    }
    function keepPosted(number, edits) {
      posted.push({ change: number, edits: edits });
      edits.forEach(function (e) { postedUnits += e[2].length; });
      // The host takes a change within moments: only the newest few are ever still on their way.
      while (posted.length > 1 && (posted.length > 1000 || postedUnits > 4000000)) forgetPosted(1);
    }
    // Types a change's edits again, over whatever text the host gave since.
    function retype(change) {
      var model = editor.getModel();
      editor.executeEdits('retype', change.edits.map(function (e) {
        var from = model.getPositionAt(e[0]);
        var to = model.getPositionAt(e[0] + e[1]);
        return { range: new monaco.Range(from.lineNumber, from.column, to.lineNumber, to.column), text: e[2],
                 forceMoveMarkers: true };
      }));
    }

    // `held`: the host gave this text and holds it already, so no change goes back to it.
    // `takenChange`: the last change the host had taken when it gave the text. Keys typed after it
    // were on their way to the host: they are typed again over the new text, so none is lost.
    window.replaceAllUndoable = function (text, held, takenChange) {
      if (!editor) return;
      var model = editor.getModel();
      var untaken = [];
      if (typeof takenChange === 'number') {
        var firstUntaken = posted.findIndex(function (change) { return change.change > takenChange; });
        forgetPosted(firstUntaken < 0 ? posted.length : firstUntaken);
        untaken = posted.slice();
        forgetPosted(posted.length);
      }
      if (model.getValue() === text && untaken.length === 0) return;
      var position = editor.getPosition();
      var scrollTop = editor.getScrollTop();
      var scrollLeft = editor.getScrollLeft();
      editor.pushUndoStop();
      var replace = function () { editor.executeEdits('replace-all', [{ range: model.getFullModelRange(), text: text }]); };
      if (held) editAsHost(replace); else replace();
      untaken.forEach(retype);
      editor.pushUndoStop();
      if (position) editor.setPosition(position);
      editor.setScrollTop(scrollTop);
      editor.setScrollLeft(scrollLeft);
    };

    window.openFindReplace = function () {
      if (!editor) return false;
      var action = editor.getAction('editor.action.startFindReplaceAction');
      if (!action) return false;
      editor.focus();
      action.run();
      return true;
    };

    window.wrenSetDocumentLanguage = function (id) {
      window.wrenIsSvgDocument = id === 'xml';
      if (window.wrenSvgDocumentKey) window.wrenSvgDocumentKey.set(window.wrenIsSvgDocument);
      var model = editor && editor.getModel();
      if (model && model.getLanguageId() !== id) monaco.editor.setModelLanguage(model, id);
    };

    monaco.editor.defineTheme('customTheme', wrenCodePage.themeData(config.theme));
    editor = monaco.editor.create(document.getElementById('container'), wrenCodePage.editorOptions({
      value: typeof config.initialText === 'string' ? config.initialText : '',
      language: 'markdown',
      theme: 'customTheme',
      automaticLayout: true,
      fontSize: wrenCodePage.fontSize(config.fontSize, 14),
      minimap: { enabled: true },
      wordWrap: 'on',
      lineNumbers: 'on',
      folding: true,
      glyphMargin: true,
      lineDecorationsWidth: 10,
      lineNumbersMinChars: 5,
      scrollBeyondLastLine: true,
      wordBasedSuggestions: 'off',
    }));
    window.editor = editor;
    // The editor's features that read the whole note on every key or caret move (other
    // occurrences of a word or selection, links, folding ranges and the sticky lines made of
    // them, Unicode checks, the minimap's section headers) make a very large note lag behind
    // typing: there they are off.
    var LARGE_NOTE_UNITS = 4 * 1024 * 1024;
    var O = monaco.editor.EditorOption;
    var usual = {
      occurrencesHighlight: editor.getOption(O.occurrencesHighlight), selectionHighlight: editor.getOption(O.selectionHighlight),
      links: editor.getOption(O.links), folding: editor.getOption(O.folding),
      stickyScroll: { enabled: editor.getOption(O.stickyScroll).enabled }, unicodeHighlight: editor.getOption(O.unicodeHighlight),
      minimap: { enabled: editor.getOption(O.minimap).enabled,
                 showRegionSectionHeaders: editor.getOption(O.minimap).showRegionSectionHeaders,
                 showMarkSectionHeaders: editor.getOption(O.minimap).showMarkSectionHeaders },
    };
    var forLargeNotes = {
      occurrencesHighlight: 'off', selectionHighlight: false, links: false, folding: false, stickyScroll: { enabled: false },
      unicodeHighlight: { ambiguousCharacters: false, invisibleCharacters: false, nonBasicASCII: false },
      minimap: { enabled: false, showRegionSectionHeaders: false, showMarkSectionHeaders: false },
    };
    var largeNote = false;
    function fitFeaturesToSize() {
      var large = editor.getModel().getValueLength() > LARGE_NOTE_UNITS;
      if (large === largeNote) return;
      largeNote = large;
      editor.updateOptions(large ? forLargeNotes : usual);
    }
    fitFeaturesToSize();
    // Keys typed into the window before anything was clicked go into the note.
    editor.focus();
    document.getElementById('container').addEventListener('click', function () { editor.focus(); });

    window.wrenSvgDocumentKey = editor.createContextKey('isSvgDocument', false);
    window.isSelectionInMarkdownCodeBlock = editor.createContextKey('isSelectionInMarkdownCodeBlock', false);

    var S = 'editorHasSelection && !editorReadonly && !isSelectionInMarkdownCodeBlock && !isSvgDocument';
    var N = '!editorHasSelection && !editorReadonly && !isSelectionInMarkdownCodeBlock && !isSvgDocument';
    var A = '!editorReadonly && !isSelectionInMarkdownCodeBlock && !isSvgDocument';
    function insert(text) {
      editor.executeEdits('insert', [{ range: editor.getSelection(), text: text, forceMoveMarkers: true }], function (inverse) {
        var r = inverse[0].range;
        return [new monaco.Selection(r.endLineNumber, r.endColumn, r.endLineNumber, r.endColumn)];
      });
    }
    var actions = [
      ['md-bold', 'Bold Selection', S, function () { window.formatMarkdown('**', '**'); }],
      ['md-italic', 'Italic Selection', S, function () { window.formatMarkdown('*', '*'); }],
      ['md-strikethrough', 'Strikethrough Selection', S, function () { window.formatMarkdown('~~', '~~'); }],
      ['md-underline', 'Underline Selection', S, function () { window.formatMarkdown('<u>', '</u>'); }],
      ['md-code', 'Format as Code', S, function () { window.formatMarkdown('`', '`'); }],
      ['md-h1', 'Insert Header 1', N, function () { window.formatLinePrefix('# '); }],
      ['md-h2', 'Insert Header 2', N, function () { window.formatLinePrefix('## '); }],
      ['md-h3', 'Insert Header 3', N, function () { window.formatLinePrefix('### '); }],
      ['md-list-unordered', 'Insert Unordered List', N, function () { window.formatLinePrefix('- '); }],
      ['md-list-ordered', 'Insert Ordered List', N, function () { window.formatLinePrefix('1. '); }],
      ['md-blockquote', 'Insert Blockquote', N, function () { window.formatLinePrefix('> '); }],
      ['md-mermaid', 'Insert Mermaid Diagram', A, function () {
        insert('```mermaid\ngraph TD\n    A --> B\n```\n');
        editor.focus();
      }],
      ['md-math-block', 'Insert Math Block', A, function () {
        insert('$$\n\n$$\n');
        var end = editor.getPosition();
        editor.setPosition({ lineNumber: Math.max(end.lineNumber - 2, 1), column: 1 });
        editor.focus();
      }],
    ];
    actions.forEach(function (a, index) {
      editor.addAction({ id: a[0], label: a[1], precondition: a[2], contextMenuGroupId: '1_modification',
                         contextMenuOrder: index + 1, run: a[3] });
    });
    // Keys of the app's menu win over Monaco's own bindings of them: Ctrl+B, Ctrl+I and Ctrl+U
    // format through the menu, Ctrl+Shift+O opens a workspace, Ctrl+Shift+K and Ctrl+Shift+A show
    // panels. Monaco's bindings are removed, so the key does one thing whichever side sees it.
    var K = monaco.KeyMod, C = monaco.KeyCode;
    monaco.editor.addKeybindingRules([
      { keybinding: K.CtrlCmd | C.KeyU, command: '-cursorUndo' },
      { keybinding: K.CtrlCmd | C.KeyI, command: '-editor.action.triggerSuggest' },
      { keybinding: K.CtrlCmd | K.Shift | C.KeyO, command: '-editor.action.quickOutline' },
      { keybinding: K.CtrlCmd | K.Shift | C.KeyK, command: '-editor.action.deleteLines' },
      { keybinding: K.CtrlCmd | K.Shift | C.KeyA, command: '-editor.action.blockComment' },
    ]);

    function updateCodeBlockKey() {
      var inBlock = window.isSelectionInCodeBlock
        ? window.isSelectionInCodeBlock(editor.getModel(), editor.getSelection(), editor.getPosition()) : false;
      window.isSelectionInMarkdownCodeBlock.set(!!inBlock);
    }
    function postActiveBlock() {
      var block = window.getActiveBlockAtCursor ? window.getActiveBlockAtCursor(editor.getModel(), editor.getPosition()) : null;
      page.post({ type: 'activeBlock', block: block === undefined ? null : block });
    }

    // Keys typed before the page was ready stand at the start of its text, put there by the
    // window as typed: they become one edit the user can undo, with the caret after them.
    window.wrenTakeTypedAhead = function (typed) {
      var model = editor.getModel();
      var text = model.getValue();
      if (!typed || text.slice(0, typed.length) !== typed) return;
      editAsHost(function () {
        model.setValue(text.slice(typed.length));
        editor.setPosition({ lineNumber: 1, column: 1 });
        insert(typed);
      });
      editor.pushUndoStop();
    };

    // Each change the host is sent is numbered; asked with the number of the last one it took,
    // the page leaves its text out of the answer unless it has changed since.
    var changeNumber = 0;
    window.wrenCurrentText = function (knownChange) {
      var state = { generation: window.wrenDocumentGeneration, editGeneration: window.wrenEditGeneration,
                    keys: keysSeen, change: changeNumber, length: editor.getModel().getValueLength() };
      if (knownChange !== changeNumber) state.text = editor.getValue();
      return state;
    };
    keysSeen = 0;
    page.post({ type: 'ready' });
    editor.onDidChangeModelContent(function (event) {
      // A flush is the host's own set-value call: it has that text, and a late echo could
      // overwrite a newer edit. The generations let the host drop a change of a document or of
      // a text it has since replaced. Only the edits travel, last in the text first so that each
      // applies to the text the ones before it left, and the length lets the host check its copy.
      // Another document's keys are never typed into this one.
      if (event.isFlush) forgetPosted(posted.length);
      if (!event.isFlush && !hostEditing) {
        var edits = event.changes.slice().sort(function (a, b) { return b.rangeOffset - a.rangeOffset; })
          .map(function (c) { return [c.rangeOffset, c.rangeLength, c.text]; });
        page.post({ type: 'change', change: ++changeNumber, edits: edits,
                    length: editor.getModel().getValueLength(), generation: window.wrenDocumentGeneration,
                    editGeneration: window.wrenEditGeneration });
        keepPosted(changeNumber, edits);
      }
      fitFeaturesToSize();
      if (window.wrenBlockMarksEdited) window.wrenBlockMarksEdited(editor.getModel(), event);
      updateCodeBlockKey();
      postActiveBlock();
    });
    editor.onDidChangeCursorPosition(postActiveBlock);
    editor.onDidChangeCursorSelection(function () {
      updateCodeBlockKey();
      postActiveBlock();
    });
    updateCodeBlockKey();
    postActiveBlock();

    // Typed characters go in through the editor's type command rather than through the hidden
    // text box it reads them from: the browser changes that box on its own when the window's
    // focus comes and goes (selects or resets it), and the editor then took the next key for a
    // replacement of the keys before it. Keys an input method takes (composing, or code 229) keep
    // to the box.
    // A key typed just before a menu, a dialog or a click elsewhere took the focus reaches the
    // page after its view lost it, and the page no longer types it: it was meant for the note, so
    // it goes in as the keyboard would have put it.
    var UNFOCUSED_COMMANDS = { Backspace: 'deleteLeft', Delete: 'deleteRight', Tab: 'tab' };
    function inEditorTextBox(element) {
      return !!element && element.tagName === 'TEXTAREA' && editor.getDomNode().contains(element) &&
        element.classList.contains('inputarea');
    }
    // A modifier pressed alone types and changes nothing: the keys before it can still be moved.
    var MODIFIERS = { Control: true, Shift: true, Alt: true, AltGraph: true, Meta: true, CapsLock: true };
    window.addEventListener('keydown', function (event) {
      typeKeysTakenBack();
      if (MODIFIERS[event.key]) return;
      if (event.ctrlKey || event.metaKey || event.altKey || event.isComposing || event.keyCode === 229) {
        return noteKey(event, null);
      }
      var unfocused = !document.hasFocus();
      var target = document.activeElement;
      // A press the editor did not take leaves the focus on the page itself: the page holds
      // nothing else to type in, so the keys are the note's.
      if (!unfocused && (!target || target === document.body) && !isReadOnly()) {
        editor.focus();
        target = document.activeElement;
      }
      if (!(unfocused ? editor.getDomNode().contains(target) : inEditorTextBox(target)) || isReadOnly()) {
        return noteKey(event, null);
      }
      if (Array.from(event.key).length === 1) {
        noteKey(event, event.key);
        editor.trigger('keyboard', 'type', { text: event.key });
      } else if (unfocused && event.key === 'Enter') {
        noteKey(event, '\n');
        editor.trigger('keyboard', 'type', { text: '\n' });
      } else if (unfocused && Object.prototype.hasOwnProperty.call(UNFOCUSED_COMMANDS, event.key)) {
        noteKey(event, null);
        editor.trigger('keyboard', UNFOCUSED_COMMANDS[event.key], null);
      } else {
        return noteKey(event, null);
      }
      event.preventDefault();
    }, true);

    // A busy page gets a click's press after keys pressed after it: its mouse events wait their
    // turn and its keys do not. The keys typed since the press are taken back out before the press
    // puts the caret, and typed again where it put it, so they go in where the click meant them.
    // Each key here: when it was pressed, and what it typed where (text null: typed nothing
    // this page can take back).
    var recentKeys = [];
    var takenBack = null;
    function noteKey(event, text) {
      var model = editor.getModel();
      var selection = editor.getSelection();
      recentKeys.push({ at: event.timeStamp, text: text, collapsed: selection.isEmpty(),
                        offset: model.getOffsetAt(selection.getStartPosition()), length: model.getValueLength() });
      if (recentKeys.length > 64) recentKeys.shift();
    }
    function takeBackKeysPressedAfter(time) {
      var later = recentKeys.filter(function (key) { return key.at > time; });
      recentKeys = [];
      if (!later.length || isReadOnly()) return null;
      if (later.some(function (key) { return key.text === null || !key.collapsed; })) return null;
      var text = later.map(function (key) { return key.text; }).join('');
      var first = later[0];
      var model = editor.getModel();
      var selection = editor.getSelection();
      if (!selection.isEmpty()) return null;
      // Only keys that went in as themselves, one after another, and nothing else since.
      var caret = selection.getStartPosition();
      if (model.getOffsetAt(caret) !== first.offset + text.length || model.getValueLength() !== first.length + text.length) {
        return null;
      }
      var start = model.getPositionAt(first.offset);
      var typed = monaco.Range.fromPositions(start, caret);
      if (model.getValueInRange(typed) !== text) return null;
      editor.executeEdits('keys-before-click', [{ range: typed, text: '' }],
                          [new monaco.Selection(start.lineNumber, start.column, start.lineNumber, start.column)]);
      return later;
    }
    // The keys typed again are noted again where they now stand: a press of an earlier click can
    // reach the page later still, and they must move with it too.
    function typeKeysTakenBack() {
      if (takenBack === null) return;
      var keys = takenBack;
      takenBack = null;
      var model = editor.getModel();
      var offset = model.getOffsetAt(editor.getSelection().getStartPosition());
      var length = model.getValueLength();
      keys.forEach(function (key) {
        recentKeys.push({ at: key.at, text: key.text, collapsed: true, offset: offset, length: length });
        offset += key.text.length;
        length += key.text.length;
      });
      editor.trigger('keyboard', 'type', { text: keys.map(function (key) { return key.text; }).join('') });
    }
    window.addEventListener('mousedown', function (event) {
      typeKeysTakenBack();
      takenBack = takeBackKeysPressedAfter(event.timeStamp);
      if (takenBack === null || !plainClick(event)) return;
      // The editor finds a press's place in the note as last drawn, which still shows the keys
      // taken back, and once drawn anew the press's own target is gone: it missed such presses.
      // The caret goes where the press was, found in the note drawn without those keys.
      editor.render();
      var target = editor.getTargetAtClientPoint(event.clientX, event.clientY);
      var types = monaco.editor.MouseTargetType;
      if (!target || !target.position || (target.type !== types.CONTENT_TEXT && target.type !== types.CONTENT_EMPTY)) return;
      event.preventDefault();
      event.stopImmediatePropagation();
      editor.setPosition(target.position);
      editor.focus();
      typeKeysTakenBack();
    }, true);
    function plainClick(event) {
      return event.button === 0 && event.detail <= 1 && !event.shiftKey && !event.ctrlKey && !event.altKey && !event.metaKey;
    }
    window.addEventListener('mousedown', typeKeysTakenBack);
    window.addEventListener('mouseup', typeKeysTakenBack, true);
    window.addEventListener('keydown', function (event) {
      if ((event.metaKey || event.ctrlKey) && event.shiftKey && (event.key === 'v' || event.key === 'V')) {
        plainPasteUntil = Date.now() + PLAIN_PASTE_MS;
      }
    }, true);
    document.getElementById('container').addEventListener('paste', function (event) {
      var data = event.clipboardData;
      if (!data) return;
      var items = Array.prototype.slice.call(data.items || []);
      var image = items.filter(function (item) { return item.type && item.type.indexOf('image') === 0; })[0];
      if (image) {
        event.preventDefault();
        event.stopPropagation();
        var reader = new FileReader();
        reader.onload = function () { page.post({ type: 'pasteImage', dataUrl: reader.result }); };
        reader.readAsDataURL(image.getAsFile());
        return;
      }
      if (Date.now() < plainPasteUntil || window.wrenIsSvgDocument) return;
      var text = data.getData('text/plain');
      var model = editor.getModel();
      var selection = editor.getSelection();
      if (!model || !selection || !window.wrenSvgPasteBlock) return;
      if (window.isSelectionInCodeBlock && window.isSelectionInCodeBlock(model, selection, editor.getPosition())) return;
      var block = window.wrenSvgPasteBlock(text, selection.startColumn === 1);
      if (block === null || block === undefined) return;
      event.preventDefault();
      event.stopPropagation();
      editor.pushUndoStop();
      editor.executeEdits('svg-paste', [{ range: selection, text: block, forceMoveMarkers: true }]);
      editor.pushUndoStop();
    }, true);
  });
})();
