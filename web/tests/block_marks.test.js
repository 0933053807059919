// The marks of a note's block lines, moved edit by edit, stay those of the text as it becomes.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { marksOf, spliceMarks, activeBlockAt } = require('../js/active-block-scanner.js');

function marksOfText(text) {
  const lines = text.split('\n');
  return marksOf((n) => lines[n - 1], 1, lines.length);
}

// A deterministic stream of numbers, so that a failure can be replayed.
function stream(seed) {
  let state = seed;
  return (below) => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return state % below;
  };
}

test('marks moved by each edit equal the marks of the edited text', () => {
  const pieces = ['```mermaid\n', '```\n', '~~~\n', '$$\n', '$$ x $$\n', 'a $b$ c\n', 'text\n', '\n', 'x', '$$', '```'];
  const next = stream(11);
  let text = '';
  for (let i = 0; i < 60; i++) text += pieces[next(pieces.length)];
  let marks = marksOfText(text);
  for (let step = 0; step < 3000; step++) {
    const lines = text.split('\n');
    const first = 1 + next(lines.length);
    const last = Math.min(lines.length, first + next(3));
    const from = lines.slice(0, first - 1).join('\n').length + (first > 1 ? 1 : 0) + next(lines[first - 1].length + 1);
    const lastStart = lines.slice(0, last - 1).join('\n').length + (last > 1 ? 1 : 0);
    const to = Math.max(from, lastStart + next(lines[last - 1].length + 1));
    const inserted = pieces[next(pieces.length)] + (next(2) ? pieces[next(pieces.length)] : '');
    // The edit's lines as the editor names them: where it starts and ends in the old text.
    const startLine = text.slice(0, from).split('\n').length;
    const endLine = text.slice(0, to).split('\n').length;
    text = text.slice(0, from) + inserted + text.slice(to);
    const now = text.split('\n');
    spliceMarks(marks, startLine, endLine, inserted.split('\n').length, (n) => now[n - 1]);
    assert.deepStrictEqual(marks, marksOfText(text), `step ${step}`);
  }
});

test('the block found from the marks', () => {
  const text = 'intro\n```mermaid\ngraph TD\n  A --> B\n```\n$$ e = mc^2 $$\n$$\nx^2\n$$\n```mermaid\nopen';
  const cases = [
    [1, 1, null],
    [3, 1, { type: 'mermaid', content: 'graph TD\n  A --> B' }],
    [5, 1, { type: 'mermaid', content: 'graph TD\n  A --> B' }],
    [6, 1, { type: 'math', content: '$$ e = mc^2 $$' }],
    [8, 1, { type: 'math', content: 'x^2' }],
    [11, 2, { type: 'mermaid', content: 'open' }],
    [12, 1, null],
  ];
  for (const [line, column, expect] of cases) {
    assert.deepStrictEqual(activeBlockAt(text, line, column), expect, `line ${line}`);
  }
});
