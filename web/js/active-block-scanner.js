// Which diagram or formula the caret is in, and whether a selection touches a code fence:
// the same line rules as the core's active-block queries, so the editor asks no one.
(function (root) {
  'use strict';

  // Unicode White_Space, the set the core trims with.
  var SPACE = '\\t\\n\\v\\f\\r \\u0085\\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000';
  var TRIM = new RegExp('^[' + SPACE + ']+|[' + SPACE + ']+$', 'g');
  function trim(line) { return line.replace(TRIM, ''); }
  function charCount(text) { return Array.from(text).length; }

  // The lines that can open or close a block are all the rules look at: a note's blocks are
  // found from them alone, and the editor keeps them up to date edit by edit, so the caret's
  // block costs the number of such lines, not the size of the note.
  var FENCE = 1, BACKTICKS = 2, MERMAID = 4, MATH_START = 8, MATH_END = 16, MATH_ONE_LINE = 32;
  function markOf(line) {
    var t = trim(line);
    var mark = 0;
    if (t.startsWith('```')) mark |= FENCE | BACKTICKS | (t.startsWith('```mermaid') ? MERMAID : 0);
    else if (t.startsWith('~~~')) mark |= FENCE;
    if (t.startsWith('$$')) mark |= MATH_START | (charCount(t) >= 3 && t.endsWith('$$') ? MATH_ONE_LINE : 0);
    if (t.length >= 2 && t.endsWith('$$')) mark |= MATH_END;
    return mark;
  }

  // lines: the marked lines' numbers (1-based, rising); kinds: their marks.
  function marksOf(lineAt, first, last) {
    var marks = { lines: [], kinds: [] };
    for (var n = first; n <= last; n++) {
      var mark = markOf(lineAt(n));
      if (mark) { marks.lines.push(n); marks.kinds.push(mark); }
    }
    return marks;
  }

  function lowerBound(lines, n) {
    var low = 0, high = lines.length;
    while (low < high) {
      var middle = (low + high) >> 1;
      if (lines[middle] < n) low = middle + 1; else high = middle;
    }
    return low;
  }

  // Lines first..last (1-based) became `count` lines, read with lineAt from the text now.
  function spliceMarks(marks, first, last, count, lineAt) {
    var from = lowerBound(marks.lines, first);
    var to = lowerBound(marks.lines, last + 1);
    var shift = count - (last - first + 1);
    var added = marksOf(lineAt, first, first + count - 1);
    var tailLines = marks.lines.slice(to), tailKinds = marks.kinds.slice(to);
    if (shift) for (var i = 0; i < tailLines.length; i++) tailLines[i] += shift;
    marks.lines = marks.lines.slice(0, from).concat(added.lines, tailLines);
    marks.kinds = marks.kinds.slice(0, from).concat(added.kinds, tailKinds);
  }

  // The mermaid or math block holding `line` as {kind, first, last} (its content lines), or null.
  function blockAt(marks, line, lineCount) {
    var state = null, open = 0;
    for (var i = 0; i < marks.lines.length; i++) {
      var n = marks.lines[i], mark = marks.kinds[i];
      if (state === null) {
        if (n > line) return null;
        if (mark & MERMAID) { state = 'mermaid'; open = n; }
        else if (mark & MATH_ONE_LINE) { if (n === line) return { kind: 'math', first: n, last: n }; }
        else if (mark & MATH_START) { state = 'math'; open = n; }
      } else if (state === 'mermaid' ? (mark & BACKTICKS) : (mark & (MATH_START | MATH_END))) {
        if (open <= line && line <= n) return { kind: state, first: open + 1, last: n - 1 };
        state = null;
      }
    }
    return state !== null && open <= line ? { kind: state, first: open + 1, last: lineCount } : null;
  }

  function contentOf(block, lineAt) {
    var lines = [];
    for (var n = block.first; n <= block.last; n++) lines.push(lineAt(n));
    return lines.join('\n');
  }

  // line: 1-based; column: 1-based character (code point) position. {type, content} or null.
  function blockOrInlineMath(marks, lineAt, lineCount, line, column) {
    if (line < 1 || line > lineCount) return null;
    var block = blockAt(marks, line, lineCount);
    if (block) return { type: block.kind, content: contentOf(block, lineAt) };
    var chars = Array.from(lineAt(line));
    var dollars = [];
    for (var i = 0; i < chars.length; i++) {
      if (chars[i] === '$' && (i === 0 || chars[i - 1] !== '\\')) dollars.push(i + 1);
    }
    for (var k = 0; k + 1 < dollars.length; k += 2) {
      if (dollars[k] <= column && column <= dollars[k + 1]) {
        return { type: 'inline-math', content: chars.slice(dollars[k], dollars[k + 1] - 1).join('') };
      }
    }
    return null;
  }

  function fencesInCodeBlock(marks, startLine, endLine) {
    var fences = 0;
    var i = 0;
    for (; i < marks.lines.length && marks.lines[i] < startLine; i++) if (marks.kinds[i] & FENCE) fences++;
    if (fences % 2 === 1) return true;
    for (; endLine >= startLine && i < marks.lines.length && marks.lines[i] <= endLine; i++) {
      if (marks.kinds[i] & FENCE) return true;
    }
    return false;
  }

  function linesOf(text) {
    var lines = text.split('\n');
    return function (n) { return lines[n - 1]; };
  }

  function activeBlockAt(text, line, column) {
    var count = text.split('\n').length;
    var lineAt = linesOf(text);
    return blockOrInlineMath(marksOf(lineAt, 1, count), lineAt, count, line, column);
  }

  function isInCodeBlock(text, startLine, endLine) {
    var count = text.split('\n').length;
    return fencesInCodeBlock(marksOf(linesOf(text), 1, count), startLine, endLine);
  }

  // Each model's marks, with the version they are of: a model that changed without its edits
  // reaching blockMarksEdited is read whole again.
  var modelMarks = typeof WeakMap === 'function' ? new WeakMap() : null;
  function marksOfModel(model) {
    var held = modelMarks && modelMarks.get(model);
    if (held && held.version === model.getVersionId()) return held.marks;
    var lineAt = function (n) { return model.getLineContent(n); };
    var marks = marksOf(lineAt, 1, model.getLineCount());
    if (modelMarks) modelMarks.set(model, { marks: marks, version: model.getVersionId() });
    return marks;
  }

  // The editor counts columns in UTF-16 units; the rules count characters.
  function characterColumn(lineText, column) {
    return charCount(lineText.slice(0, Math.max(column - 1, 0))) + 1;
  }

  var api = { activeBlockAt: activeBlockAt, isInCodeBlock: isInCodeBlock, markOf: markOf, marksOf: marksOf,
              spliceMarks: spliceMarks };
  if (typeof module === 'object' && module.exports) module.exports = api;
  if (root) {
    root.getActiveBlockAtCursor = function (model, position) {
      if (!model || !position) return null;
      var lineText = model.getLineContent(position.lineNumber);
      var lineAt = function (n) { return model.getLineContent(n); };
      return blockOrInlineMath(marksOfModel(model), lineAt, model.getLineCount(), position.lineNumber,
                               characterColumn(lineText, position.column));
    };
    root.isSelectionInCodeBlock = function (model, selection, position) {
      if (!model) return false;
      var start = selection ? selection.startLineNumber : position ? position.lineNumber : 1;
      var end = selection ? selection.endLineNumber : start;
      return fencesInCodeBlock(marksOfModel(model), start, end);
    };
    // The model's content-change event, as it happens: one edit moves the marks of its lines;
    // anything else (a new text, several edits at once) has them read again when next asked.
    root.wrenBlockMarksEdited = function (model, event) {
      var held = modelMarks && modelMarks.get(model);
      if (!held) return;
      var change = event.changes.length === 1 && !event.isFlush ? event.changes[0] : null;
      if (!change || held.version + 1 !== event.versionId) {
        modelMarks.delete(model);
        return;
      }
      var added = change.text.split('\n').length;
      spliceMarks(held.marks, change.range.startLineNumber, change.range.endLineNumber, added,
                  function (n) { return model.getLineContent(n); });
      held.version = event.versionId;
    };
  }
})(typeof window !== 'undefined' ? window : null);
