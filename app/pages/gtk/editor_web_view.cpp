#include "pages/gtk/editor_web_view.hpp"

#include "support/web_resources.hpp"

namespace wren::app {

namespace {

GWeakRef latestEditor;

}  // namespace

EditorWebView::EditorWebView(const std::string& pageHtml, const EditorInputs& initial, EditorHostActions actions)
    : host_(PageProcess::editor, {{"monacoEditor", [this](JSCValue* body) { sync_.receive(body); }}}),
      sync_(initial, [&] {
        actions.evaluate = [this](const std::string& script) { host_.evaluate(script); };
        actions.evaluateForResult = [this](const std::string& script, std::function<void(JSCValue*)> done) {
          host_.evaluateForResult(script, std::move(done));
        };
        return std::move(actions);
      }()) {
  g_weak_ref_set(&latestEditor, host_.view());
  // Seen before WebKit takes the key; keys the window's shortcuts take never reach the view.
  keys_->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  keys_->signal_key_pressed().connect(
      [this](guint, guint, Gdk::ModifierType) {
        sync_.keySent();
        return false;
      },
      false);
  host_.widget().add_controller(keys_);
  // Keys still on their way to the page when the focus left land in the note (the page types
  // them), and whatever the focus went to acts on a window that holds them.
  focus_->signal_leave().connect([this] { sync_.takeCurrentText([] {}); });
  host_.widget().add_controller(focus_);
  host_.loadHtml(pageHtml, webResourcesBaseUrl());
}

// The view can outlive this host inside its window's widgets, and lose the focus as they go.
EditorWebView::~EditorWebView() {
  host_.widget().remove_controller(focus_);
  host_.widget().remove_controller(keys_);
}

WebKitWebView* EditorWebView::latest() {
  auto* view = static_cast<WebKitWebView*>(g_weak_ref_get(&latestEditor));
  if (view) g_object_unref(view);
  return view;
}

}  // namespace wren::app
