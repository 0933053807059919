// The diff page's bridge to the GTK host: every message goes to the "monacoDiffEditor" handler.
window.WRENDiffBridge = {
  post: function (message) {
    var handlers = window.webkit && window.webkit.messageHandlers;
    if (handlers && handlers.monacoDiffEditor) handlers.monacoDiffEditor.postMessage(message);
  }
};
