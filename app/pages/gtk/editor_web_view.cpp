#include "pages/gtk/editor_web_view.hpp"

#include "support/web_resources.hpp"
#include "platform/webkit_hosting.hpp"

namespace wren::app {

namespace {

constexpr const char* kHandler = "monacoEditor";
GWeakRef latestEditor;

}  // namespace

sigc::signal<void(const std::string&, const std::string&)>& formatRequests() {
  static sigc::signal<void(const std::string&, const std::string&)> signal;
  return signal;
}

EditorWebView::EditorWebView(const std::string& pageHtml, const EditorInputs& initial, EditorHostActions actions)
    : view_(createPageWebView(PageProcess::editor)), widget_(nullptr), sync_(initial, [&] {
        actions.evaluate = [this](const std::string& script) { evaluateScript(view_, script); };
        return std::move(actions);
      }()) {
  g_object_ref_sink(view_);
  widget_ = Glib::wrap(GTK_WIDGET(view_));
  g_weak_ref_set(&latestEditor, view_);
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view_);
  webkit_user_content_manager_register_script_message_handler(content, kHandler, nullptr);
  messageHandler_ = g_signal_connect(content, "script-message-received::monacoEditor", G_CALLBACK(onMessage), this);
  formatConnection_ = formatRequests().connect([this](const std::string& prefix, const std::string& suffix) {
    auto* root = gtk_widget_get_root(GTK_WIDGET(view_));
    if (!root || !GTK_IS_WINDOW(root) || !gtk_window_is_active(GTK_WINDOW(root))) return;
    sync_.format(prefix, suffix);
  });
  const auto& base = webResourcesBaseUrl();
  webkit_web_view_load_html(view_, pageHtml.c_str(), base.empty() ? nullptr : base.c_str());
}

EditorWebView::~EditorWebView() {
  formatConnection_.disconnect();
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view_);
  g_signal_handler_disconnect(content, messageHandler_);
  webkit_user_content_manager_unregister_script_message_handler(content, kHandler, nullptr);
  g_object_unref(view_);
}

void EditorWebView::onMessage(WebKitUserContentManager*, JSCValue* body, gpointer self) {
  static_cast<EditorWebView*>(self)->sync_.receive(body);
}

WebKitWebView* EditorWebView::latest() {
  auto* view = static_cast<WebKitWebView*>(g_weak_ref_get(&latestEditor));
  if (view) g_object_unref(view);
  return view;
}

}  // namespace wren::app
