// The chat page's bridge to the GTK host: every message goes to the "wrenChat" handler.
window.WRENChatBridge = {
  post: function (message) {
    var handlers = window.webkit && window.webkit.messageHandlers;
    if (handlers && handlers.wrenChat) handlers.wrenChat.postMessage(message);
  }
};
