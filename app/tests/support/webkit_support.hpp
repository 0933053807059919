// GUI tests: reading a value out of a live page.
#pragma once

#include <webkit/webkit.h>

#include <memory>
#include <optional>
#include <string>

#include "gtk_support.hpp"

namespace wren::app::testing {

// Evaluates `script` in `view` and returns its value as text (JSON for non-strings); nothing when
// the page gives no answer within the wait. The result lives on the heap: an answer that comes
// after the wait gave up lands there, not in a stack frame long gone.
inline std::optional<std::string> evaluateToText(WebKitWebView* view, const std::string& script) {
  struct Result {
    bool done = false;
    std::optional<std::string> text;
  };
  auto result = std::make_shared<Result>();
  webkit_web_view_evaluate_javascript(
      view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* async, gpointer data) {
        std::unique_ptr<std::shared_ptr<Result>> out(static_cast<std::shared_ptr<Result>*>(data));
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), async, nullptr);
        if (value) {
          char* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : jsc_value_to_json(value, 0);
          if (text) (*out)->text = text;
          g_free(text);
          g_object_unref(value);
        }
        (*out)->done = true;
      },
      new std::shared_ptr<Result>(result));
  spinUntil([&] { return result->done; });
  return result->text;
}

// A script giving "x y", the centre of the preview's link with this text in page pixels, or "".
inline std::string previewLinkCentreScript(const std::string& text) {
  return "(function () { var a = Array.prototype.find.call(document.querySelectorAll("
         "'#wren-content a'), function (a) { return a.textContent === '" + text +
         "'; }); if (!a) return ''; var r = a.getBoundingClientRect();"
         " return Math.round(r.left + r.width / 2) + ' ' + Math.round(r.top + r.height / 2); })()";
}

}  // namespace wren::app::testing
