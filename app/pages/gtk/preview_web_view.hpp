// The preview page in a WebKit view: the body delivered in place by PreviewPageSync, files served
// through the two schemes, links judged by the link policy, wiki-link clicks handed to the window.
// The view is made on first use (the first body, in practice when the preview is first shown): a
// view made beside another of its kind starts their shared web process, so an unused one would
// run a process for nothing.
#pragma once

#include <gtkmm.h>
#include <webkit/webkit.h>

#include <functional>
#include <memory>

#include "pages/gtk/page_host.hpp"
#include "pages/preview_page_sync.hpp"
#include "pages/gtk/webkit_hosting.hpp"

namespace wren::app {

class PreviewWebView {
 public:
  // `buildPage` turns the inputs of a load into the page's HTML (the core's preview builder).
  PreviewWebView(std::function<std::string(const PreviewPageLoad&)> buildPage,
                 std::function<void(const std::string&)> openWikiLink, std::function<void(Task)> dispatchMain,
                 ExternalOpener opener = defaultExternalOpener());
  ~PreviewWebView();
  PreviewWebView(const PreviewWebView&) = delete;
  PreviewWebView& operator=(const PreviewWebView&) = delete;

  Gtk::Widget& widget() { return frame_; }
  WebKitWebView* webView() { return host().view(); }
  // The page's light or dark look follows the app's style manager.
  void update(const PreviewInputs& inputs) { sync_.update(inputs); }
  bool isLoaded() const { return sync_.isLoaded(); }

  static WebKitWebView* latest();

 private:
  static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, char* uri, GError* error, gpointer self);
  PageHost& host();

  Gtk::Box frame_;
  ExternalOpener opener_;
  std::unique_ptr<PageHost> host_;
  std::function<std::string(const PreviewPageLoad&)> buildPage_;
  PreviewPageSync sync_;
  bool loadFailed_ = false;
};

}  // namespace wren::app
