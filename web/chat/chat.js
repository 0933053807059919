// The assistant conversation: bubbles, typing dots, copy and insert buttons, code colouring.
(function () {
  'use strict';

  function post(message) {
    var bridge = window.WRENChatBridge;
    if (bridge && typeof bridge.post === 'function') bridge.post(message);
  }
  window.addEventListener('error', function (event) {
    post({ type: 'log', text: 'Chat JS error: ' + event.message + ' at ' + event.lineno + ':' + event.colno });
  });

  var COPY_ICON = '<svg width="12" height="12" viewBox="0 0 16 16" fill="none" stroke="currentColor" stroke-width="1.5" aria-hidden="true"><rect x="5" y="5" width="9" height="9" rx="1.5"/><path d="M11 5V3.5A1.5 1.5 0 0 0 9.5 2h-6A1.5 1.5 0 0 0 2 3.5v6A1.5 1.5 0 0 0 3.5 11H5"/></svg>';
  var INSERT_ICON = '<svg width="12" height="12" viewBox="0 0 16 16" fill="none" stroke="currentColor" stroke-width="1.5" aria-hidden="true"><path d="M8 2v8M4.5 6.5 8 10l3.5-3.5M3 13h10"/></svg>';
  var ACTED_MS = 1400;

  function escapeAttr(text) {
    return String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
      .replace(/"/g, '&quot;').replace(/'/g, '&#39;');
  }

  function bubbleClass(message) { return message.bodyHtml ? 'bubble' : 'bubble typing'; }
  function bubbleContent(message) {
    return message.bodyHtml ? message.bodyHtml : '<span class="dot"></span><span class="dot"></span><span class="dot"></span>';
  }
  function buttons(message) {
    if (!message.bodyHtml) return '';
    var id = escapeAttr(message.id);
    var html = '<button type="button" class="msg-action-btn" data-wren-action="copy" data-wren-id="' + id +
      '" aria-label="Copy message" title="Copy">' + COPY_ICON + '</button>';
    if (message.canInsert) {
      html += '<button type="button" class="msg-action-btn" data-wren-action="insert" data-wren-id="' + id +
        '" aria-label="Insert into document" title="Insert into document">' + INSERT_ICON + '</button>';
    }
    return html;
  }
  function messageMarkup(message) {
    var role = message.role === 'user' ? 'user' : 'assistant';
    var id = escapeAttr(message.id);
    return '<div class="message-container ' + role + '" id="msg-' + id + '">' +
      '<div class="sender">' + (role === 'user' ? 'You' : 'Assistant') + '</div>' +
      '<div class="' + bubbleClass(message) + '" id="bubble-' + id + '">' + bubbleContent(message) + '</div>' +
      '<div class="message-actions" id="actions-' + id + '">' + buttons(message) + '</div></div>';
  }

  var KEYWORDS = 'struct|class|fn|func|let|var|const|import|return|if|else|for|while|in|match|switch|case|pub|use|' +
    'mod|impl|enum|self|Self|type|as|break|continue|dynamic|static|async|await|try|catch|throw';
  var TOKEN = new RegExp('("(?:[^"\\\\\\n]|\\\\.)*"|\'(?:[^\'\\\\\\n]|\\\\.)*\')|(\\/\\/[^\\n]*|\\/\\*[\\s\\S]*?\\*\\/)|' +
    '\\b(' + KEYWORDS + ')\\b|\\b(\\d+)\\b', 'g');
  var TOKEN_CLASSES = [null, 'string', 'comment', 'keyword', 'number'];

  function textNodes(node, out) {
    for (var child = node.firstChild; child; child = child.nextSibling) {
      if (child.nodeType === 3) out.push(child);
      else textNodes(child, out);
    }
    return out;
  }
  function highlightTextNode(node) {
    var text = node.nodeValue;
    var fragment = document.createDocumentFragment();
    var last = 0;
    var match;
    TOKEN.lastIndex = 0;
    while ((match = TOKEN.exec(text)) !== null) {
      if (match[0] === '') { TOKEN.lastIndex++; continue; }
      if (match.index > last) fragment.appendChild(document.createTextNode(text.slice(last, match.index)));
      var span = document.createElement('span');
      for (var g = 1; g < TOKEN_CLASSES.length; g++) if (match[g] !== undefined) span.className = TOKEN_CLASSES[g];
      span.textContent = match[0];
      fragment.appendChild(span);
      last = match.index + match[0].length;
    }
    if (last === 0) return;
    if (last < text.length) fragment.appendChild(document.createTextNode(text.slice(last)));
    node.parentNode.replaceChild(fragment, node);
  }
  function highlightWithin(root) {
    var blocks = root.nodeName === 'PRE' ? [root] : root.querySelectorAll('pre');
    Array.prototype.forEach.call(blocks, function (pre) {
      var code = pre.querySelector('code');
      if (!code || code.getAttribute('data-wren-hl') === '1') return;
      textNodes(code, []).forEach(highlightTextNode);
      code.setAttribute('data-wren-hl', '1');
    });
  }
  window.highlightCodeBlocks = function () { highlightWithin(document); };

  window.wrenScrollToBottom = function () {
    window.scrollTo(0, document.body.scrollHeight);
  };

  window.wrenSetMessages = function (messages, showTyping) {
    var html = (messages || []).map(messageMarkup).join('');
    if (showTyping) html += messageMarkup({ id: '__typing__', role: 'assistant', bodyHtml: '', canInsert: false });
    var transcript = document.getElementById('transcript');
    transcript.innerHTML = html;
    Array.prototype.forEach.call(transcript.querySelectorAll('.bubble'), function (bubble) {
      for (var block = bubble.firstChild; block; block = block.nextSibling) colour(block);
    });
    window.wrenScrollToBottom();
  };

  // A block's markup as it came, before its code was coloured: the coloured block no longer
  // equals the markup of the next update, though it shows the same.
  var sourceOf = new WeakMap();
  var buttonsOf = new WeakMap();
  var parser = document.createElement('template');

  function sameNode(shown, fresh) {
    var source = sourceOf.get(shown);
    return source !== undefined ? fresh.nodeType === 1 && source === fresh.outerHTML : shown.isEqualNode(fresh);
  }
  function sameShell(shown, fresh) {
    if (shown.nodeType !== 1 || fresh.nodeType !== 1 || shown.nodeName !== fresh.nodeName) return false;
    if (sourceOf.has(shown) || shown.querySelector('[data-wren-hl]')) return false;
    if (shown.attributes.length !== fresh.attributes.length) return false;
    for (var i = 0; i < fresh.attributes.length; i++) {
      var attribute = fresh.attributes[i];
      if (shown.getAttribute(attribute.name) !== attribute.value) return false;
    }
    return true;
  }
  function colour(node) {
    if (node.nodeType !== 1 || (node.nodeName !== 'PRE' && !node.querySelector('pre'))) return;
    sourceOf.set(node, node.outerHTML);
    highlightWithin(node);
  }
  // Makes `shown`'s children those of `fresh`, touching only what differs: the children both
  // begin with stay, a last text that only grew is extended in place, and a last element with the
  // same tag and attributes is merged the same way. So a streaming reply re-creates and colours
  // only its tail, and the result is what the new markup alone would give.
  function mergeChildren(shown, fresh) {
    var kept = shown.firstChild;
    var next = fresh.firstChild;
    while (kept && next && sameNode(kept, next)) {
      kept = kept.nextSibling;
      next = next.nextSibling;
    }
    if (kept && next && !kept.nextSibling && !next.nextSibling) {
      if (kept.nodeType === 3 && next.nodeType === 3 && next.nodeValue.indexOf(kept.nodeValue) === 0) {
        kept.appendData(next.nodeValue.slice(kept.nodeValue.length));
        return;
      }
      if (sameShell(kept, next)) {
        mergeChildren(kept, next);
        return;
      }
    }
    while (kept) {
      var gone = kept;
      kept = kept.nextSibling;
      shown.removeChild(gone);
    }
    while (next) {
      var moved = next;
      next = next.nextSibling;
      shown.appendChild(moved);
      colour(moved);
    }
  }

  // Scrolling reads the page's height, which lays the page out: once a frame is enough however
  // many updates the frame brings.
  var scrollQueued = false;
  function scrollToBottomBeforeNextFrame() {
    if (scrollQueued) return;
    scrollQueued = true;
    requestAnimationFrame(function () {
      scrollQueued = false;
      window.wrenScrollToBottom();
    });
  }

  // While a reply grows its bubble keeps its line breaks but lets runs of spaces collapse: WebKit
  // lays out preserved spaces several times slower, and a long reply is laid out again at every
  // update. A little after the last update the bubble settles back to its own pre-wrap.
  var SETTLE_MS = 1000;
  var settleTimers = new WeakMap();
  function markGrowing(bubble) {
    bubble.style.whiteSpace = 'pre-line';
    clearTimeout(settleTimers.get(bubble));
    settleTimers.set(bubble, setTimeout(function () {
      bubble.style.removeProperty('white-space');
      if (!bubble.getAttribute('style')) bubble.removeAttribute('style');
    }, SETTLE_MS));
  }

  window.wrenUpdateMessage = function (message) {
    var bubble = document.getElementById('bubble-' + message.id);
    if (bubble) {
      var className = bubbleClass(message);
      if (bubble.className !== className) bubble.className = className;
      if (message.bodyHtml) markGrowing(bubble);
      parser.innerHTML = bubbleContent(message);
      mergeChildren(bubble, parser.content);
    }
    var actions = document.getElementById('actions-' + message.id);
    var markup = buttons(message);
    if (actions && buttonsOf.get(actions) !== markup) {
      actions.innerHTML = markup;
      buttonsOf.set(actions, markup);
    }
    scrollToBottomBeforeNextFrame();
  };

  document.addEventListener('click', function (event) {
    var target = event.target;
    var button = target && target.closest ? target.closest('.msg-action-btn') : null;
    if (!button) return;
    var action = button.getAttribute('data-wren-action');
    var id = button.getAttribute('data-wren-id');
    if (!action || id === null) return;
    post({ type: action === 'copy' ? 'copyMessage' : 'insertMessage', id: id });
    button.classList.add('acted');
    setTimeout(function () { button.classList.remove('acted'); }, ACTED_MS);
  });

  var config = window.__wrenChatConfig || {};
  window.wrenSetMessages(config.messages, config.showTypingIndicator === true);
})();
