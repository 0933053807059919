/*
 * Runs the citation script in a single JavaScriptCore context and passes data across mostly as
 * flat arrays of strings. read_biblatex and render each lock host_mutex, fetch the Host, build the
 * arguments, call one script method and unpack the array it returns. The Host is built on the
 * first such call, which loads the script and hands it the locale and styles before other methods
 * run. A script exception becomes UnexpectedFailure and is cleared, so the context can be used
 * again.
 */
#include "citations/processor.hpp"

#include <jsc/jsc.h>

#include <array>
#include <memory>
#include <mutex>
#include <string_view>

#include "citations/assets.hpp"
#include "error.hpp"

namespace wren::citations::processor {
namespace {

constexpr size_t style_count = 5;

struct Unref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using Value = std::unique_ptr<JSCValue, Unref>;

std::string take_string(char* text) {
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

std::string to_std_string(JSCValue* value) {
  // Read as bytes with a length, since a C string would stop at the first NUL in the text.
  GBytes* bytes = jsc_value_to_string_as_bytes(value);
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string out(data ? data : "", size);
  g_bytes_unref(bytes);
  return out;
}

class Host {
 public:
  Host() : context_(jsc_context_new()) {
    evaluate(assets::processor_js, "citation processor");
    // Read after the script has run, as the script provides it. setup takes the locale first, then
    // the styles in the index order that render relies on.
    api_.reset(jsc_context_get_value(context_, "wrenCitations"));
    const std::array<std::string_view, style_count> styles{
        assets::style_0, assets::style_1, assets::style_2, assets::style_3, assets::style_4};
    std::vector<Value> args;
    args.push_back(string(assets::locale_en_us));
    for (auto style : styles) args.push_back(string(style));
    call("setup", args);
  }
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  Value string(std::string_view text) {
    GBytes* bytes = g_bytes_new(text.data(), text.size());
    Value value(jsc_value_new_string_from_bytes(context_, bytes));
    g_bytes_unref(bytes);
    return value;
  }

  Value number(double n) { return Value(jsc_value_new_number(context_, n)); }

  Value array(const std::vector<std::string>& texts) {
    Value out(jsc_value_new_array(context_, G_TYPE_NONE));
    for (size_t i = 0; i < texts.size(); ++i) {
      Value item = string(texts[i]);
      jsc_value_object_set_property_at_index(out.get(), static_cast<guint>(i), item.get());
    }
    return out;
  }

  std::vector<std::string> strings(JSCValue* array) {
    Value length(jsc_value_object_get_property(array, "length"));
    const int32_t count = jsc_value_to_int32(length.get());
    std::vector<std::string> out;
    out.reserve(count > 0 ? count : 0);
    for (int32_t i = 0; i < count; ++i) {
      Value item(jsc_value_object_get_property_at_index(array, static_cast<guint>(i)));
      out.push_back(to_std_string(item.get()));
    }
    return out;
  }

  // Calls a method of the host script; a thrown exception becomes UnexpectedFailure.
  Value call(const char* method, const std::vector<Value>& args) {
    // Borrowed pointers: args owns the values and must outlive the call.
    std::vector<JSCValue*> raw;
    for (const auto& a : args) raw.push_back(a.get());
    Value result(jsc_value_object_invoke_methodv(api_.get(), method, static_cast<guint>(raw.size()),
                                                 raw.data()));
    check(method);
    return result;
  }

 private:
  void evaluate(std::string_view code, const char* what) {
    Value result(jsc_context_evaluate(context_, code.data(), static_cast<gssize>(code.size())));
    check(what);
  }

  void check(const char* step) {
    JSCException* exception = jsc_context_get_exception(context_);
    if (!exception) return;
    // Copied out before the clear, which drops the context's exception. Without the clear, the
    // next successful step would fail with this old report.
    std::string report = take_string(jsc_exception_report(exception));
    jsc_context_clear_exception(context_);
    throw UnexpectedFailure(std::string("citation processor ") + step + ": " + report);
  }

  JSCContext* context_;  // lives as long as the process
  Value api_;
};

std::mutex host_mutex;

// Made on first use under host_mutex; never freed, like the styles it holds.
Host& host() {
  // If the constructor throws, the static stays unset and the next call tries again.
  static Host* instance = new Host();
  return *instance;
}

}  // namespace

BiblatexRead read_biblatex(std::string_view text) {
  std::lock_guard hold(host_mutex);
  Host& h = host();
  std::vector<Value> args;
  args.push_back(h.string(text));
  Value result = h.call("readBiblatex", args);
  auto out = h.strings(result.get());
  BiblatexRead read;
  // The reply is the error count, the errors, then keys and JSON in turn: {"1", "bad", "k", "{}"}
  // gives one error and, from index 2, the pair k and {}. A last key without its JSON is dropped.
  const size_t errors = out.empty() ? 0 : std::stoul(out[0]);
  for (size_t i = 1; i <= errors && i < out.size(); ++i) read.errors.push_back(out[i]);
  for (size_t i = 1 + errors; i + 1 < out.size(); i += 2) {
    read.entries.emplace_back(std::move(out[i]), std::move(out[i + 1]));
  }
  return read;
}

ProcessorOutput render(size_t style, uint64_t bibliography_id,
                       const std::vector<std::pair<std::string, std::string>>& entries,
                       const std::vector<std::vector<ProcessorItem>>& citations) {
  std::vector<std::string> flat_entries;
  flat_entries.reserve(entries.size() * 2);
  for (const auto& [key, json] : entries) {
    flat_entries.push_back(key);
    flat_entries.push_back(json);
  }
  // A flat list: each citation's item count, then four strings per item. One citation of key a
  // with locator p. 3 becomes "1", "a", "1", "p. 3", "0". The flag before the locator tells an
  // absent one from an empty one.
  std::vector<std::string> cites;
  for (const auto& citation : citations) {
    cites.push_back(std::to_string(citation.size()));
    for (const auto& item : citation) {
      cites.push_back(item.key);
      cites.push_back(item.locator ? "1" : "0");
      cites.push_back(item.locator.value_or(""));
      cites.push_back(item.suppress_author ? "1" : "0");
    }
  }

  std::lock_guard hold(host_mutex);
  Host& h = host();
  std::vector<Value> args;
  args.push_back(h.number(static_cast<double>(style)));
  args.push_back(h.number(static_cast<double>(bibliography_id)));
  args.push_back(h.array(flat_entries));
  args.push_back(h.array(cites));
  Value result = h.call("render", args);
  auto out = h.strings(result.get());
  ProcessorOutput output;
  // out[0] is the number of citations: {"2", "x", "y", "z"} puts x and y in citations and z in
  // bibliography.
  const size_t count = out.empty() ? 0 : std::stoul(out[0]);
  for (size_t i = 1; i < out.size(); ++i) {
    (i <= count ? output.citations : output.bibliography).push_back(std::move(out[i]));
  }
  // The caller pairs results with requests by position, so a differing count must fail here rather
  // than shift texts onto other markers.
  if (output.citations.size() != citations.size()) {
    throw UnexpectedFailure("citation processor render: wrong number of citations");
  }
  return output;
}

}  // namespace wren::citations::processor
