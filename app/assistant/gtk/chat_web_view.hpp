// The assistant's conversation in a WebKit view: the core's chat page, kept in step by
// ChatPageSync (streamed replies patch their bubble in place), Copy to the clipboard, Insert
// handed to the window, links judged by the link policy. It shares the previews' web process,
// so a long answer never holds up a key typed into the editor.
#pragma once

#include <gtkmm.h>
#include <webkit/webkit.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assistant/chat_page_sync.hpp"
#include "pages/gtk/page_host.hpp"
#include "pages/gtk/webkit_hosting.hpp"

namespace wren::app {

class ChatWebView {
 public:
  ChatWebView(std::function<std::string(const std::string&)> renderMarkdown,
              std::function<void(const std::string&)> insertIntoDocument, ExternalOpener opener = defaultExternalOpener());
  ~ChatWebView();
  ChatWebView(const ChatWebView&) = delete;
  ChatWebView& operator=(const ChatWebView&) = delete;

  Gtk::Widget& widget() { return host_.widget(); }
  WebKitWebView* webView() { return host_.view(); }
  void update(const std::vector<UIChatMessage>& messages, const wrenfold_core::ThemeTokens& tokens) {
    sync_.update(messages, tokens);
  }
  bool isLoaded() const { return sync_.isLoaded(); }

  // The newest chat view made (tests reach its page through it), or null.
  static WebKitWebView* latest();

 private:
  static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);

  PageHost host_;
  ChatPageSync sync_;
};

}  // namespace wren::app
