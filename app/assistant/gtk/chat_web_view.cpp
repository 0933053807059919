/*
 * Connects a web view to ChatPageSync, which decides what the page shows. The sync object is given
 * functions to load a page, run a script, copy and insert; messages from the page and the end of
 * each load are passed back to it.
 */
#include "assistant/gtk/chat_web_view.hpp"

#include "support/logger.hpp"
#include "support/web_resources.hpp"

namespace wren::app {

namespace {

GWeakRef latestChat;

}  // namespace

ChatWebView::ChatWebView(std::function<std::string(const std::string&)> renderMarkdown,
                         std::function<void(const std::string&)> insertIntoDocument, ExternalOpener opener)
    : host_(PageProcess::preview, {{"wrenChat", [this](JSCValue* body) { sync_.receive(body); }}}),
      sync_(
          {std::move(renderMarkdown), [this](const std::string& html) { host_.loadHtml(html, ""); },
           [this](const std::string& script, std::function<void()> finished) {
             evaluateScript(
                 host_.view(), script,
                 [](const std::string& error) { Log::chat.error("ChatWebView incremental patch failed: " + error); },
                 std::move(finished));
           },
           [](const std::string& text) { Gdk::Display::get_default()->get_clipboard()->set_text(text); },
           std::move(insertIntoDocument)},
          loadBridgeScript("chat").value_or("")) {
  WebKitWebView* view = host_.view();
  // A weak reference, so remembering the newest view does not keep it alive after its panel has
  // closed.
  g_weak_ref_set(&latestChat, view);
  applyLinkPolicy(view, std::move(opener));
  g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), this);
  host_.widget().set_hexpand(true);
  host_.widget().set_vexpand(true);
  host_.widget().set_name("rt.assistant.chat");
}

// The signal carries a plain this, so it is cut in case the view outlives this object.
ChatWebView::~ChatWebView() { g_signal_handlers_disconnect_by_data(host_.view(), this); }

void ChatWebView::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  if (event == WEBKIT_LOAD_FINISHED) static_cast<ChatWebView*>(self)->sync_.navigationFinished();
}

// g_weak_ref_get() adds a reference that is dropped again at once, so the caller merely borrows
// the view and must not unref it.
WebKitWebView* ChatWebView::latest() {
  auto* view = static_cast<WebKitWebView*>(g_weak_ref_get(&latestChat));
  if (view) g_object_unref(view);
  return view;
}

}  // namespace wren::app
