// What every web page host shares: the page's web view (made, sunk and wrapped once), its named
// script-message handlers and its URL schemes registered and removed in one place, and script
// evaluation. The editor, preview, diff, merge and chat hosts each hold one.
#pragma once

#include <gtkmm.h>
#include <webkit/webkit.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "pages/gtk/webkit_hosting.hpp"

namespace wren::app {

class PageHost {
 public:
  using MessageHandler = std::function<void(JSCValue* body)>;

  // `handlers`: a page posts to each with window.webkit.messageHandlers.NAME.postMessage. Pages
  // of one kind share a web process.
  PageHost(PageProcess process, std::vector<std::pair<std::string, MessageHandler>> handlers);
  ~PageHost();
  PageHost(const PageHost&) = delete;
  PageHost& operator=(const PageHost&) = delete;

  WebKitWebView* view() const { return view_; }
  Gtk::Widget& widget() { return *widget_; }

  // The page's "wren-asset" and "wren-bundle" requests are answered while this host lives; a
  // request the view makes after it fails rather than reach the host's owner.
  void serveSchemes(std::function<std::optional<std::filesystem::path>()> documentFolder);
  void loadHtml(const std::string& html, const std::string& baseUrl);
  // Evaluates without waiting; the value and any failure are dropped.
  void evaluate(const std::string& script);
  // `done` gets the script's value, or null when it failed or the page went away.
  void evaluateForResult(const std::string& script, std::function<void(JSCValue* value)> done);
  // As evaluateForResult, for the body of an async function: a promise it returns is awaited.
  void awaitForResult(const std::string& functionBody, std::function<void(JSCValue* value)> done);

 private:
  struct Route {
    std::string name;
    MessageHandler handler;
    gulong signal = 0;
  };

  WebKitWebView* view_;
  Gtk::Widget* widget_;
  std::vector<std::unique_ptr<Route>> routes_;
};

}  // namespace wren::app
