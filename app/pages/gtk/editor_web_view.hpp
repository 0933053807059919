// The editor page in a WebKit view: built once from the window's inputs, then kept in step by
// EditorPageSync; format commands act only in the active window's editor.
#pragma once

#include <gtkmm.h>
#include <webkit/webkit.h>

#include <memory>

#include "support/main_queue.hpp"
#include "pages/editor_page_sync.hpp"

namespace wren::app {

// Process-wide: the Format menu and image paste send prefix and suffix here.
sigc::signal<void(const std::string&, const std::string&)>& formatRequests();

class EditorWebView {
 public:
  // `pageHtml` is the editor page the core built from `initial`.
  EditorWebView(const std::string& pageHtml, const EditorInputs& initial, EditorHostActions actions);
  ~EditorWebView();
  EditorWebView(const EditorWebView&) = delete;
  EditorWebView& operator=(const EditorWebView&) = delete;

  Gtk::Widget& widget() { return *widget_; }
  WebKitWebView* webView() const { return view_; }
  void update(const EditorInputs& inputs) { sync_.update(inputs); }
  bool isReady() const { return sync_.isReady(); }

  // The most recently created editor view (for the self-test and the GUI tests).
  static WebKitWebView* latest();

 private:
  static void onMessage(WebKitUserContentManager*, JSCValue* body, gpointer self);

  WebKitWebView* view_;
  Gtk::Widget* widget_;
  EditorPageSync sync_;
  sigc::connection formatConnection_;
  gulong messageHandler_ = 0;
};

}  // namespace wren::app
