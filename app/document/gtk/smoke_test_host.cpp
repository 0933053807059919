/*
 * Carries out the launch self-test's steps on a real window: it picks the active one, puts the
 * test text in through its view model, runs scripts in the newest editor and preview views, and
 * ends the process with the run's status. findWindow() has to come first, because the steps that
 * need the window look it up through the model remembered there. Once that window is gone they do
 * nothing or report zeros. Without a display, only console lines and an exit status are produced.
 */
#include "document/gtk/smoke_test_host.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "document/gtk/document_window.hpp"
#include "pages/gtk/webkit_hosting.hpp"

namespace wren::app {

namespace {

// Only the lines the run writes; no window or page is involved.
class ConsoleSmokeOutput : public SmokeOutput {
 public:
  void writeLine(bool toStandardOutput, const std::string& line) override {
    FILE* stream = toStandardOutput ? stdout : stderr;
    std::fputs((line + "\n").c_str(), stream);
    std::fflush(stream);
  }
  void exit(int status) override { status_ = status; }
  // Starts as failure, so a run that never calls exit() does not count as passed.
  int status_ = 1;
};

// Counts code points, not bytes: "é" is one character though it takes two bytes in UTF-8.
size_t characters(const std::string& text) { return g_utf8_strlen(text.data(), static_cast<gssize>(text.size())); }

}  // namespace

std::optional<int> smokeTestWithoutDisplay() {
  // The order matters: GTK is initialised here only when the self-test is enabled, and a
  // successful initialisation leaves the run to installSmokeTest().
  if (!smokeConfig().enabled || gtk_init_check()) return std::nullopt;
  ConsoleSmokeOutput output;
  finishWithoutWindow(output, smokeConfig().timeoutSeconds);
  return output.status_;
}

void installSmokeTest(AppContext& context) {
  if (!smokeConfig().enabled) return;
  // Static because the idle callback below fires after this function has returned, and run still
  // works through host then.
  static GtkSmokeHost host(context.application, context.app);
  Scheduler& scheduler = context.scheduler;
  static SmokeRun run(host, scheduler, smokeConfig().timeoutSeconds,
                      SmokeScripts{wrenfold_core::smokeDocument(), [] { return wrenfold_core::smokeEditorProbe(); },
                                   [] { return wrenfold_core::smokePreviewProbe(); }});
  Glib::signal_idle().connect_once([] { run.start(); });
}

DocumentWindow* GtkSmokeHost::window() {
  // The window is matched by its model's identity, and the model is held weakly, so a closed
  // window gives null rather than a dangling pointer.
  const auto model = target_.lock();
  if (!model) return nullptr;
  for (Gtk::Window* window : application_.get_windows()) {
    auto* document = dynamic_cast<DocumentWindow*>(window);
    if (document && document->model() == model) return document;
  }
  return nullptr;
}

bool GtkSmokeHost::findWindow() {
  // A missing active model, or one of another type, leaves target_ empty, and the result is then
  // false.
  target_ = std::dynamic_pointer_cast<EditorViewModel>(app_.windows()->activeModel());
  return window() != nullptr;
}

void GtkSmokeHost::prepareDocument(const std::string& text) {
  DocumentWindow* target = window();
  if (!target) return;
  auto model = target->model();
  model->commitTextToSession();
  if (model->hasUnsavedChanges()) {
    // The window asks whether to discard its edits; the test document goes in all the same.
    target->activate_action("win.new");
    model->applyExternalEdit(text);
    return;
  }
  std::weak_ptr<EditorViewModel> weak = model;
  // The text goes in from the completion callback, so it lands in the new document and not in the
  // one being left; the model may be gone by then.
  model->newDocument([weak, text](bool) {
    if (auto model = weak.lock()) model->applyExternalEdit(text);
  });
}

void GtkSmokeHost::setViewMode(int mode) {
  if (DocumentWindow* target = window()) target->panels().setViewMode(mode);
}

void GtkSmokeHost::evaluate(SmokeStage stage, const std::string& script,
                            std::function<void(std::optional<std::string>)> done) {
  // The newest view of each kind, read at every evaluation.
  WebKitWebView* view = stage == SmokeStage::editor ? EditorWebView::latest() : PreviewWebView::latest();
  // done is also called, with nothing, when there is no view or the result is not a string, so the
  // caller is not left waiting.
  if (!view) {
    done(std::nullopt);
    return;
  }
  evaluateScriptForResult(view, script, [done = std::move(done)](JSCValue* value) {
    if (!value || !jsc_value_is_string(value)) {
      done(std::nullopt);
      return;
    }
    char* text = jsc_value_to_string(value);
    std::string result = text ? text : "";
    g_free(text);
    done(std::move(result));
  });
}

std::string GtkSmokeHost::windowCounts() {
  DocumentWindow* target = window();
  if (!target) return ", model text 0 chars, preview html 0 chars, viewMode 0";
  const auto& model = *target->model();
  return ", model text " + std::to_string(characters(model.markdownText())) + " chars, preview html " +
         std::to_string(characters(model.previewHtml())) + " chars, viewMode " +
         std::to_string(target->panels().viewMode());
}

void GtkSmokeHost::writeLine(bool toStandardOutput, const std::string& line) {
  ConsoleSmokeOutput().writeLine(toStandardOutput, line);
}

void GtkSmokeHost::exit(int status) {
  // At once: nothing is saved and no window is closed first.
  std::fflush(stdout);
  // _exit() does not flush stdio buffers, so output still held in them would be lost without these
  // two calls.
  std::fflush(stderr);
  ::_exit(status);
}

}  // namespace wren::app
