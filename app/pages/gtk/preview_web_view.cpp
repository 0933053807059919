#include "pages/gtk/preview_web_view.hpp"

#include "support/logger.hpp"
#include "support/web_resources.hpp"

namespace wren::app {

namespace {

constexpr const char* kHandlers[] = {"previewLogging", "prismLanguageLoader", "wikiLinkNavigation"};
GWeakRef latestPreview;

struct MessageRoute {
  PreviewPageSync* sync;
  std::string handler;
};

}  // namespace

PreviewWebView::PreviewWebView(std::function<std::string(const PreviewPageLoad&)> buildPage,
                               std::function<void(const std::string&)> openWikiLink,
                               std::function<void(Task)> dispatchMain, ExternalOpener opener)
    : view_(createPageWebView(PageProcess::preview)),
      widget_(nullptr),
      buildPage_(std::move(buildPage)),
      sync_(PreviewHostActions{
          [this](const PreviewPageLoad& load) {
            const std::string html = buildPage_(load);
            webkit_web_view_load_html(view_, html.c_str(), load.baseUrl ? load.baseUrl->c_str() : nullptr);
          },
          [this](const std::string& script) { evaluateScript(view_, script); },
          [this](const std::string& script) {
            evaluateScript(view_, script, [](const std::string& error) {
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
      }) {
  g_object_ref_sink(view_);
  widget_ = Glib::wrap(GTK_WIDGET(view_));
  g_weak_ref_set(&latestPreview, view_);
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view_);
  for (const char* name : kHandlers) {
    webkit_user_content_manager_register_script_message_handler(content, name, nullptr);
    const std::string signal = std::string("script-message-received::") + name;
    handlers_.push_back(g_signal_connect_data(
        content, signal.c_str(), G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* body, gpointer data) {
          auto* route = static_cast<MessageRoute*>(data);
          route->sync->receive(route->handler, body);
        }),
        new MessageRoute{&sync_, name}, [](gpointer data, GClosure*) { delete static_cast<MessageRoute*>(data); },
        GConnectFlags(0)));
  }
  serveSchemes(view_, [this] { return sync_.documentDirectory(); });
  applyLinkPolicy(view_, std::move(opener));
  g_signal_connect(view_, "load-changed", G_CALLBACK(onLoadChanged), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(onLoadFailed), this);
}

PreviewWebView::~PreviewWebView() {
  g_signal_handlers_disconnect_by_data(view_, this);
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view_);
  for (gulong handler : handlers_) g_signal_handler_disconnect(content, handler);
  for (const char* name : kHandlers) webkit_user_content_manager_unregister_script_message_handler(content, name, nullptr);
  g_object_unref(view_);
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
  return FALSE;
}

WebKitWebView* PreviewWebView::latest() {
  auto* view = static_cast<WebKitWebView*>(g_weak_ref_get(&latestPreview));
  if (view) g_object_unref(view);
  return view;
}

}  // namespace wren::app
