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
  window.highlightCodeBlocks = function () {
    document.querySelectorAll('pre').forEach(function (pre) {
      var code = pre.querySelector('code');
      if (!code || code.getAttribute('data-wren-hl') === '1') return;
      textNodes(code, []).forEach(highlightTextNode);
      code.setAttribute('data-wren-hl', '1');
    });
  };

  window.wrenScrollToBottom = function () {
    window.scrollTo(0, document.body.scrollHeight);
  };

  window.wrenSetMessages = function (messages, showTyping) {
    var html = (messages || []).map(messageMarkup).join('');
    if (showTyping) html += messageMarkup({ id: '__typing__', role: 'assistant', bodyHtml: '', canInsert: false });
    document.getElementById('transcript').innerHTML = html;
    window.highlightCodeBlocks();
    window.wrenScrollToBottom();
  };

  window.wrenUpdateMessage = function (message) {
    var bubble = document.getElementById('bubble-' + message.id);
    if (bubble) {
      bubble.className = bubbleClass(message);
      bubble.innerHTML = bubbleContent(message);
    }
    var actions = document.getElementById('actions-' + message.id);
    if (actions) actions.innerHTML = buttons(message);
    window.highlightCodeBlocks();
    window.wrenScrollToBottom();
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
