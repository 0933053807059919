// The editor's own copies of the active-block and SVG-paste rules answer the core's cases.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { activeBlockAt, isInCodeBlock } = require('../js/active-block-scanner.js');
const { svgPasteBlock } = require('../js/svg-paste.js');

const cases = JSON.parse(fs.readFileSync(path.join(process.env.WREN_CASES_DIR, 'editor_twins.json'), 'utf8'));

test('active block at a line and column', () => {
  for (const c of cases.activeBlockAt) assert.deepStrictEqual(activeBlockAt(c.text, c.line, c.column), c.expect, JSON.stringify(c));
});

test('selection in a code block', () => {
  for (const c of cases.isInCodeBlock) assert.strictEqual(isInCodeBlock(c.text, c.start, c.end), c.expect, JSON.stringify(c));
});

test('svg paste block', () => {
  for (const c of cases.svgPasteBlock) assert.strictEqual(svgPasteBlock(c.text, c.atLineStart), c.expect, JSON.stringify(c));
});
