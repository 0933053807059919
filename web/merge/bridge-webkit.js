// The merge page's bridge to the GTK host: every message goes to the "mergeEditor" handler.
window.WRENMergeBridge = {
  post: function (message) {
    var handlers = window.webkit && window.webkit.messageHandlers;
    if (handlers && handlers.mergeEditor) handlers.mergeEditor.postMessage(message);
  }
};
