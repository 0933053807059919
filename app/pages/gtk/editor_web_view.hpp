// The editor page in a WebKit view: built once from the window's inputs, then kept in step by
// EditorPageSync. Every key press the view receives is counted, so a save can take a text that
// holds every key typed before it; and whenever the focus leaves the view (a menu, a dialog, a
// click elsewhere) the window takes the text with every key typed before that.
#pragma once

#include <gtkmm.h>
#include <webkit/webkit.h>

#include "pages/editor_page_sync.hpp"
#include "pages/gtk/page_host.hpp"

namespace wren::app {

class EditorWebView {
 public:
  // `pageHtml` is the editor page the core built from `initial`.
  EditorWebView(const std::string& pageHtml, const EditorInputs& initial, EditorHostActions actions);
  ~EditorWebView();
  EditorWebView(const EditorWebView&) = delete;
  EditorWebView& operator=(const EditorWebView&) = delete;

  Gtk::Widget& widget() { return host_.widget(); }
  WebKitWebView* webView() const { return host_.view(); }
  void update(const EditorInputs& inputs) { sync_.update(inputs); }
  bool isReady() const { return sync_.isReady(); }
  void format(const std::string& prefix, const std::string& suffix) { sync_.format(prefix, suffix); }
  void takeCurrentText(Task then) { sync_.takeCurrentText(std::move(then)); }
  void type(const std::string& text) { host_.evaluate(EditorPageSync::typeTextScript(text)); }
  void takeTypedAhead(const std::string& typed) { host_.evaluate(EditorPageSync::typedAheadScript(typed)); }

  // The most recently created editor view (for the self-test and the GUI tests).
  static WebKitWebView* latest();

 private:
  PageHost host_;
  EditorPageSync sync_;
  Glib::RefPtr<Gtk::EventControllerKey> keys_ = Gtk::EventControllerKey::create();
  Glib::RefPtr<Gtk::EventControllerFocus> focus_ = Gtk::EventControllerFocus::create();
};

}  // namespace wren::app
