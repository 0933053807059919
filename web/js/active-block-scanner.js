// Which diagram or formula the caret is in, and whether a selection touches a code fence:
// the same line rules as the core's active-block queries, so the editor asks no one.
(function (root) {
  'use strict';

  // Unicode White_Space, the set the core trims with.
  var SPACE = '\\t\\n\\v\\f\\r \\u0085\\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000';
  var TRIM = new RegExp('^[' + SPACE + ']+|[' + SPACE + ']+$', 'g');
  function trim(line) { return line.replace(TRIM, ''); }
  function charCount(text) { return Array.from(text).length; }

  function findBlocks(lines) {
    var blocks = [];
    var state = null; // null outside, else "mermaid" or "math"
    var open = 0;
    function close(endIndex, lastContent) {
      blocks.push({ kind: state, content: lines.slice(open + 1, lastContent + 1).join('\n'),
                    start: open + 1, end: endIndex + 1 });
      state = null;
    }
    for (var i = 0; i < lines.length; i++) {
      var t = trim(lines[i]);
      if (state === null) {
        if (t.startsWith('```mermaid')) {
          state = 'mermaid';
          open = i;
        } else if (t.startsWith('$$')) {
          if (charCount(t) >= 3 && t.endsWith('$$')) blocks.push({ kind: 'math', content: lines[i], start: i + 1, end: i + 1 });
          else { state = 'math'; open = i; }
        }
      } else if (state === 'mermaid' ? t.startsWith('```') : (t.length >= 2 && (t.endsWith('$$') || t.startsWith('$$')))) {
        close(i, i - 1);
      }
    }
    if (state !== null) close(lines.length - 1, lines.length - 1);
    return blocks;
  }

  // line: 1-based; column: 1-based character (code point) position. {type, content} or null.
  function activeBlockAt(text, line, column) {
    var lines = text.split('\n');
    if (line < 1 || line > lines.length) return null;
    var blocks = findBlocks(lines);
    for (var b = 0; b < blocks.length; b++) {
      if (blocks[b].start <= line && line <= blocks[b].end) return { type: blocks[b].kind, content: blocks[b].content };
    }
    var chars = Array.from(lines[line - 1]);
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

  function isFenceLine(line) {
    var t = trim(line);
    return t.startsWith('```') || t.startsWith('~~~');
  }

  function isInCodeBlock(text, startLine, endLine) {
    var lines = text.split('\n');
    var fences = 0;
    for (var i = 1; i < startLine && i <= lines.length; i++) if (isFenceLine(lines[i - 1])) fences++;
    if (fences % 2 === 1) return true;
    for (var j = Math.max(startLine, 1); endLine >= startLine && j <= endLine && j <= lines.length; j++) {
      if (isFenceLine(lines[j - 1])) return true;
    }
    return false;
  }

  // The editor counts columns in UTF-16 units; the rules count characters.
  function characterColumn(lineText, column) {
    return charCount(lineText.slice(0, Math.max(column - 1, 0))) + 1;
  }

  var api = { activeBlockAt: activeBlockAt, isInCodeBlock: isInCodeBlock };
  if (typeof module === 'object' && module.exports) module.exports = api;
  if (root) {
    root.getActiveBlockAtCursor = function (model, position) {
      if (!model || !position) return null;
      var lineText = model.getLineContent(position.lineNumber);
      return activeBlockAt(model.getValue(), position.lineNumber, characterColumn(lineText, position.column));
    };
    root.isSelectionInCodeBlock = function (model, selection, position) {
      if (!model) return false;
      var start = selection ? selection.startLineNumber : position ? position.lineNumber : 1;
      var end = selection ? selection.endLineNumber : start;
      return isInCodeBlock(model.getValue(), start, end);
    };
  }
})(typeof window !== 'undefined' ? window : null);
