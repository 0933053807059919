// The bodies pages post to the app's handlers, as any JSON value a page could send: the editor
// host takes a change's text exactly as sent, a pasted image's bytes are its Base64 exactly, and
// the script a Prism request is answered with hands the page's request id back unchanged.
#include <jsc/jsc.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.hpp"
#include "pages/editor_page_sync.hpp"
#include "pages/page_message.hpp"
#include "pages/preview_page_sync.hpp"

namespace {

using namespace wren::app;
using wren::fuzz::check;

// One context for the process, on a machine never torn down.
JSCContext* context() {
  // Built on the first call and then shared by every input, so globals and a pending exception
  // left by one input are still there for the next.
  static JSCContext* made = [] {
    JSCContext* c = jsc_context_new_with_virtual_machine(jsc_virtual_machine_new());
    // Scripts name their functions through window, which a bare JavaScriptCore context lacks, so
    // it is made an alias of the global object.
    g_object_unref(jsc_context_evaluate(c, "var window = this;", -1));
    return c;
  }();
  return made;
}

// Stands in for the main loop: dispatchMain only appends here, and nothing runs until run_queued.
std::vector<Task>& queued() {
  static std::vector<Task> tasks;
  return tasks;
}

void run_queued() {
  while (!queued().empty()) {
    // The batch is moved out first because a task may queue another, which would otherwise grow
    // the vector being iterated; the outer loop picks up such late tasks.
    auto tasks = std::move(queued());
    queued().clear();
    for (auto& task : tasks) task();
  }
}

void editor_host(JSCValue* body) {
  std::vector<std::string> texts, images;
  EditorHostActions actions;
  actions.evaluate = [](const std::string&) {};
  actions.dispatchMain = [](Task t) { queued().push_back(std::move(t)); };
  actions.setText = [&](const std::string& t) { texts.push_back(t); };
  actions.setActiveBlock = [](const std::optional<ActiveBlock>&) {};
  actions.imagePasted = [&](const std::string& b) { images.push_back(b); };
  actions.pageReady = [] {};
  EditorPageSync sync(EditorInputs{}, actions);
  sync.receive(body);  // before the page said it was ready
  JSCValue* ready = jsc_value_new_from_json(context(), R"({"type":"ready"})");
  sync.receive(ready);
  g_object_unref(ready);
  sync.receive(body);
  // Drained before returning, because the queue outlives this call while sync and the vectors the
  // actions capture by reference do not.
  run_queued();

  const auto type = stringField(body, "type");
  // The body was delivered twice, so a change may be recorded more than once; each copy must
  // match.
  for (const auto& text : texts) check(text == stringField(body, "text"), "a change's text arrives as sent", text);
  if (!images.empty()) {
    check(type == "pasteImage", "only a pasted image delivers bytes");
    const std::string url = *stringField(body, "dataUrl");
    const std::string base64 = url.substr(url.find("base64,") + 7);
    const size_t padding = base64.ends_with("==") ? 2 : base64.ends_with("=") ? 1 : 0;
    for (const auto& bytes : images) {
      // Four Base64 characters carry three bytes, less one per padding sign: "QUI=" gives 4 / 4 *
      // 3 - 1 = 2.
      check(bytes.size() == base64.size() / 4 * 3 - padding, "a pasted image's bytes are its Base64's", base64);
    }
  }
}

void preview_host(JSCValue* body) {
  std::vector<std::string> scripts;
  PreviewHostActions actions;
  actions.evaluate = [&](const std::string& s) { scripts.push_back(s); };
  actions.evaluateContent = actions.evaluate;
  actions.dispatchMain = [](Task t) { queued().push_back(std::move(t)); };
  actions.openWikiLink = [](const std::string&) {};
  actions.log = [](const std::string&, bool) {};
  PreviewPageSync sync(actions);
  // Each handler gets the same body, whichever one it was meant for.
  for (const char* handler : {"previewLogging", "prismLanguageLoader", "wikiLinkNavigation"}) {
    sync.receive(handler, body);
  }
  run_queued();
  const auto request = stringField(body, "reqId");
  for (const auto& script : scripts) {
    if (!script.starts_with("window.__wrenPrismResolve")) continue;
    check(request.has_value(), "a Prism answer follows a request");
    // Redefined for each script, so answered starts empty and holds only that script's call.
    g_object_unref(jsc_context_evaluate(
        context(), "var answered = []; window.__wrenPrismResolve = function (id, c) { answered.push(id, c); };", -1));
    g_object_unref(jsc_context_evaluate(context(), script.c_str(), static_cast<gssize>(script.size())));
    JSCException* thrown = jsc_context_get_exception(context());
    check(thrown == nullptr, "a Prism answer runs", script);
    // One call pushes two items, so a length of 2 means the script answered exactly once.
    JSCValue* id = jsc_context_evaluate(context(), "answered.length === 2 ? answered[0] : undefined", -1);
    check(stringValue(id) == request, "a Prism answer names the request it answers", script);
    g_object_unref(id);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string json(reinterpret_cast<const char*>(data), size);
  JSCValue* body = jsc_value_new_from_json(context(), json.c_str());
  // Text that is not JSON leaves an exception on the shared context; cleared before the early
  // return, it cannot be mistaken later for one thrown by a Prism answer.
  jsc_context_clear_exception(context());
  if (body == nullptr) return 0;
  editor_host(body);
  preview_host(body);
  g_object_unref(body);
  return 0;
}
