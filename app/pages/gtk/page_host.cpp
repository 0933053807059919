/*
 * Owns a web view with its message handlers and carries HTML and scripts to it. A message the page
 * posts under a handler's name reaches that handler through a signal detail of the same name;
 * script results come back through callbacks.
 */
#include "pages/gtk/page_host.hpp"

#include "pages/gtk/webkit_hosting.hpp"

namespace wren::app {

PageHost::PageHost(PageProcess process, std::vector<std::pair<std::string, MessageHandler>> handlers)
    : view_(createPageWebView(process)), widget_(nullptr) {
  // This reference keeps the view alive for the host's whole life, whatever its container does;
  // the destructor gives it back.
  g_object_ref_sink(view_);
  widget_ = Glib::wrap(GTK_WIDGET(view_));
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view_);
  for (auto& [name, handler] : handlers) {
    // The signal keeps a raw pointer to the route, so each has its own allocation that stays put
    // while `routes_` grows.
    auto route = std::make_unique<Route>(Route{name, std::move(handler)});
    webkit_user_content_manager_register_script_message_handler(content, name.c_str(), nullptr);
    const std::string signal = "script-message-received::" + name;
    route->signal = g_signal_connect(content, signal.c_str(),
                                     G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* body, gpointer data) {
                                       static_cast<Route*>(data)->handler(body);
                                     }),
                                     route.get());
    routes_.push_back(std::move(route));
  }
}

PageHost::~PageHost() {
  stopServingSchemes(view_);
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view_);
  // The view can live on in a container, and a signal left connected would then call into a freed
  // route.
  for (const auto& route : routes_) {
    g_signal_handler_disconnect(content, route->signal);
    webkit_user_content_manager_unregister_script_message_handler(content, route->name.c_str(), nullptr);
  }
  g_object_unref(view_);
}

void PageHost::serveSchemes(std::function<std::optional<std::filesystem::path>()> documentFolder) {
  wren::app::serveSchemes(view_, std::move(documentFolder));
}

void PageHost::loadHtml(const std::string& html, const std::string& baseUrl) {
  // WebKit takes a null base as about:blank.
  webkit_web_view_load_html(view_, html.c_str(), baseUrl.empty() ? nullptr : baseUrl.c_str());
}

void PageHost::evaluate(const std::string& script) { evaluateScript(view_, script); }

void PageHost::evaluateForResult(const std::string& script, std::function<void(JSCValue* value)> done) {
  evaluateScriptForResult(view_, script, std::move(done));
}

void PageHost::awaitForResult(const std::string& functionBody, std::function<void(JSCValue* value)> done) {
  awaitScriptForResult(view_, functionBody, std::move(done));
}

}  // namespace wren::app
