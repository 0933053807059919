// Recognises a pasted SVG drawing and fences it as an "svg" block: the core's paste rule, so the
// editor decides on the spot. Lengths are counted in UTF-8 bytes, as the rule counts them.
(function (root) {
  'use strict';

  function isSpace(c) { return c === '\t' || c === '\n' || c === '\v' || c === '\f' || c === '\r' || c === ' '; }
  function skipSpace(s) { var p = 0; while (p < s.length && isSpace(s[p])) p++; return s.slice(p); }
  function trimSpace(s) {
    s = skipSpace(s);
    var end = s.length;
    while (end > 0 && isSpace(s[end - 1])) end--;
    return s.slice(0, end);
  }
  function bytes(s) { return new TextEncoder().encode(s).length; }
  function asciiLower(s) { return s.replace(/[A-Z]/g, function (c) { return c.toLowerCase(); }); }

  function svgPasteBlock(text, atLineStart) {
    if (text.startsWith('\ufeff')) text = text.slice(1);
    var t = trimSpace(text);
    var lower = asciiLower(t);
    var rest = lower;
    if (bytes(rest) > 4 && rest.startsWith('<?xml')) {
      var end = rest.indexOf('?>');
      if (end < 0) return null;
      rest = skipSpace(rest.slice(end + 2));
      if (bytes(rest) < 4) return null;
    } else if (bytes(rest) < 4) {
      return null;
    }
    while (rest.startsWith('<!--')) {
      var close = rest.indexOf('-->', 4);
      if (close < 0) return null;
      rest = skipSpace(rest.slice(close + 3));
      if (bytes(rest) <= 3) return null;
    }
    if (!rest.startsWith('<svg') || rest.length < 5) return null;
    if (!isSpace(rest[4]) && rest[4] !== '>') return null;
    if (bytes(lower) <= 5 || !lower.endsWith('</svg>')) return null;
    return (atLineStart ? '' : '\n') + '```svg\n' + t + '\n```\n';
  }

  if (typeof module === 'object' && module.exports) module.exports = { svgPasteBlock: svgPasteBlock };
  if (root) root.wrenSvgPasteBlock = svgPasteBlock;
})(typeof window !== 'undefined' ? window : null);
