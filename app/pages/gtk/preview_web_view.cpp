/*
 * Holds the preview page's web view, which host() makes and wires up the first time it is needed.
 * The sync decides what to send and calls back here to load pages or run scripts; the page's
 * messages and the end of a good load go back to it. A failed load is remembered until the next
 * one starts.
 */
#include "pages/gtk/preview_web_view.hpp"

#include "support/logger.hpp"
#include "support/web_resources.hpp"

namespace wren::app {

namespace {

GWeakRef latestPreview;

}  // namespace

PreviewWebView::PreviewWebView(std::function<std::string(const PreviewPageLoad&)> buildPage,
                               std::function<void(const std::string&)> openWikiLink,
                               std::function<void(Task)> dispatchMain, ExternalOpener opener)
    : opener_(std::move(opener)),
      buildPage_(std::move(buildPage)),
      sync_(PreviewHostActions{
          [this](const PreviewPageLoad& load) {
            const std::string html = buildPage_(load);
            host().loadHtml(html, load.baseUrl.value_or(""));
          },
          [this](const std::string& script) { host().evaluate(script); },
          [this](const std::string& script) {
            // Unlike the plain evaluate above, this path logs a script's failure.
            evaluateScript(host().view(), script, [](const std::string& error) {
              Log::webview.error("WebView Evaluate JS Error: " + error);
            });
          },
          std::move(dispatchMain),
          std::move(openWikiLink),
          [](const std::string& line, bool isError) {
            if (isError) {
              Log::webview.error(line);
            } else {
              Log::webview.debug(line);
            }
          },
          webResourcesDirectory(),
          webResourcesBaseUrl().empty() ? std::nullopt : std::optional<std::string>(webResourcesBaseUrl()),
      }) {}

PreviewWebView::~PreviewWebView() {
  // The view can outlive this object, and its load signals carry `this`. `host_` is tested
  // directly because host() would make a view just to disconnect it.
  if (host_) g_signal_handlers_disconnect_by_data(host_->view(), this);
}

PageHost& PreviewWebView::host() {
  if (host_) return *host_;
  std::vector<std::pair<std::string, PageHost::MessageHandler>> handlers;
  for (const char* name : {"previewLogging", "prismLanguageLoader", "wikiLinkNavigation"}) {
    // `name` points at a string literal, so the captured pointer stays good after the loop.
    handlers.emplace_back(name, [this, name](JSCValue* body) { sync_.receive(name, body); });
  }
  host_ = std::make_unique<PageHost>(PageProcess::preview, std::move(handlers));
  WebKitWebView* view = host_->view();
  g_weak_ref_set(&latestPreview, view);
  host_->serveSchemes([this] { return sync_.documentDirectory(); });
  applyLinkPolicy(view, opener_);
  // Connected before host() returns, so the first load, which goes through it, is already watched.
  g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), this);
  g_signal_connect(view, "load-failed", G_CALLBACK(onLoadFailed), this);
  host_->widget().set_hexpand(true);
  host_->widget().set_vexpand(true);
  frame_.append(host_->widget());
  return *host_;
}

void PreviewWebView::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto* host = static_cast<PreviewWebView*>(self);
  if (event == WEBKIT_LOAD_STARTED) host->loadFailed_ = false;
  // A failed load also ends with "finished"; its pending values wait for the next page.
  if (event == WEBKIT_LOAD_FINISHED && !host->loadFailed_) host->sync_.navigationFinished();
}

gboolean PreviewWebView::onLoadFailed(WebKitWebView*, WebKitLoadEvent event, char*, GError* error, gpointer self) {
  static_cast<PreviewWebView*>(self)->loadFailed_ = true;
  const std::string what = event == WEBKIT_LOAD_STARTED ? "Provisional navigation failed: " : "Navigation failed: ";
  Log::webview.error(what + (error ? error->message : "unknown error"));
  // FALSE leaves the failure to WebKit's own handling as well.
  return FALSE;
}

WebKitWebView* PreviewWebView::latest() {
  auto* view = static_cast<WebKitWebView*>(g_weak_ref_get(&latestPreview));
  // g_weak_ref_get returned a new reference; with it dropped, the caller borrows a view that
  // others keep alive.
  if (view) g_object_unref(view);
  return view;
}

}  // namespace wren::app
