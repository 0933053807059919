// The editor page's bridge to the GTK host: every message goes to the "monacoEditor" handler.
window.WRENEditorBridge = {
  post: function (message) {
    var handlers = window.webkit && window.webkit.messageHandlers;
    if (handlers && handlers.monacoEditor) handlers.monacoEditor.postMessage(message);
  }
};
