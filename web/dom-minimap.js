// A minimap strip for a DOM content element: a scaled copy of the content with a viewport
// frame; clicking or dragging on it scrolls. Edits can be mirrored child by child.
(function (root) {
  'use strict';

  function Minimap(options) {
    this.content = options.content;
    this.scrollElement = options.scrollElement || null;
    this.width = options.width || 88;
    this.enabled = options.enabled !== false;
    this.strip = null;
    this.mirror = null;
    this.frame = null;
    this.onScroll = this.updateFrame.bind(this);
    if (this.enabled) this.mount();
  }

  Minimap.prototype.scroller = function () {
    return this.scrollElement || document.scrollingElement || document.documentElement;
  };

  Minimap.prototype.scale = function () {
    var width = this.content.scrollWidth || this.content.offsetWidth || 800;
    return this.width / Math.max(width, 1);
  };

  Minimap.prototype.mount = function () {
    var doc = this.content.ownerDocument;
    this.strip = doc.createElement('div');
    this.strip.className = 'dom-minimap';
    this.strip.setAttribute('aria-hidden', 'true');
    this.strip.style.cssText = 'position: fixed; top: 0; right: 0; bottom: 0; overflow: hidden; ' +
      'width: ' + this.width + 'px; z-index: 10; cursor: pointer; background: rgba(127,127,127,0.06);';
    this.mirror = doc.createElement('div');
    this.mirror.className = 'dom-minimap-content';
    this.mirror.style.cssText = 'transform-origin: 0 0; pointer-events: none; width: ' +
      (this.content.scrollWidth || 800) + 'px;';
    this.frame = doc.createElement('div');
    this.frame.className = 'dom-minimap-frame';
    this.frame.style.cssText = 'position: absolute; left: 0; right: 0; background: rgba(127,127,127,0.18);';
    this.strip.appendChild(this.mirror);
    this.strip.appendChild(this.frame);
    doc.body.appendChild(this.strip);
    doc.documentElement.classList.add('dom-minimap-active');
    var self = this;
    var dragging = false;
    function seek(event) {
      var rect = self.strip.getBoundingClientRect();
      var y = (event.clientY - rect.top) / self.scale();
      var scroller = self.scroller();
      scroller.scrollTop = Math.max(0, y - scroller.clientHeight / 2);
    }
    this.strip.addEventListener('mousedown', function (event) { dragging = true; seek(event); event.preventDefault(); });
    doc.addEventListener('mousemove', function (event) { if (dragging) seek(event); });
    doc.addEventListener('mouseup', function () { dragging = false; });
    (this.scrollElement || doc.defaultView).addEventListener('scroll', this.onScroll, { passive: true });
    this.refresh();
  };

  Minimap.prototype.unmount = function () {
    if (!this.strip) return;
    var doc = this.content.ownerDocument;
    (this.scrollElement || doc.defaultView).removeEventListener('scroll', this.onScroll);
    this.strip.remove();
    doc.documentElement.classList.remove('dom-minimap-active');
    this.strip = this.mirror = this.frame = null;
  };

  // Copies the whole content again.
  Minimap.prototype.refresh = function () {
    if (!this.mirror) return;
    this.mirror.replaceChildren();
    for (var n = this.content.firstChild; n; n = n.nextSibling) this.mirror.appendChild(n.cloneNode(true));
    this.mirror.style.transform = 'scale(' + this.scale() + ')';
    this.updateFrame();
  };

  // Mirrors an edit of the content's children: `removed` copies from `start` go, and the
  // `added` children now at `start` are copied in; falls back to a full copy when out of step.
  Minimap.prototype.spliceChildren = function (start, removed, added) {
    if (!this.mirror) return;
    // Walk siblings rather than index live child lists, which re-collect on every change.
    var copyCount = this.mirror.childNodes.length;
    var expected = this.content.childNodes.length - added + removed;
    if (copyCount !== expected || start < 0 || start + removed > copyCount) { this.refresh(); return; }
    var copy = this.mirror.childNodes[start] || null;
    for (var i = 0; i < removed; i++) {
      var next = copy.nextSibling;
      this.mirror.removeChild(copy);
      copy = next;
    }
    var source = this.content.childNodes[start] || null;
    for (var j = 0; j < added && source; j++, source = source.nextSibling) {
      this.mirror.insertBefore(source.cloneNode(true), copy);
    }
    this.updateFrame();
  };

  Minimap.prototype.setEnabled = function (flag) {
    flag = !!flag;
    if (flag === this.enabled) return;
    this.enabled = flag;
    if (flag) this.mount();
    else this.unmount();
  };

  Minimap.prototype.updateFrame = function () {
    if (!this.frame) return;
    var scroller = this.scroller();
    var scale = this.scale();
    this.frame.style.top = (scroller.scrollTop * scale) + 'px';
    this.frame.style.height = Math.max(scroller.clientHeight * scale, 4) + 'px';
  };

  var DomMinimap = { create: function (options) { return new Minimap(options); } };
  if (typeof module === 'object' && module.exports) module.exports = DomMinimap;
  if (root) root.DomMinimap = DomMinimap;
})(typeof window !== 'undefined' ? window : null);
