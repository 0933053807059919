// A headless JavaScriptCore context for running host scripts against stub page functions.
#pragma once

#include <jsc/jsc.h>

#include <string>

namespace wren::app::testing {

class JsContext {
 public:
  JsContext() : context_(jsc_context_new_with_virtual_machine(sharedMachine())) { run("var window = this;"); }
  ~JsContext() { g_object_unref(context_); }
  JsContext(const JsContext&) = delete;
  JsContext& operator=(const JsContext&) = delete;

  // Evaluates `script`; a thrown exception fails the test through the returned text.
  std::string run(const std::string& script) {
    JSCValue* value = jsc_context_evaluate(context_, script.c_str(), static_cast<gssize>(script.size()));
    std::string out;
    if (JSCException* exception = jsc_context_get_exception(context_)) {
      out = std::string("EXCEPTION: ") + jsc_exception_get_message(exception);
      jsc_context_clear_exception(context_);
    } else if (value && jsc_value_is_string(value)) {
      char* text = jsc_value_to_string(value);
      out = text;
      g_free(text);
    }
    g_object_unref(value);
    return out;
  }
  // A value the caller releases.
  JSCValue* value(const std::string& script) {
    return jsc_context_evaluate(context_, script.c_str(), static_cast<gssize>(script.size()));
  }

 private:
  // One machine for the whole process, never released, as the core keeps its own: tearing a
  // JavaScriptCore machine down runs shared-pointer code of ours that UBSan's vptr check cannot
  // see the library's types in.
  static JSCVirtualMachine* sharedMachine() {
    static JSCVirtualMachine* machine = jsc_virtual_machine_new();
    return machine;
  }

  JSCContext* context_;
};

}  // namespace wren::app::testing
