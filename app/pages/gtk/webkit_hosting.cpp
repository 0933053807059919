#include "pages/gtk/webkit_hosting.hpp"

#include <gio/gio.h>

#include <map>
#include <memory>
#include <set>

#include "platform/page_script_engine.hpp"
#include "support/logger.hpp"
#include "support/web_resources.hpp"
#include "pages/asset_scheme.hpp"
#include "pages/link_policy.hpp"

namespace wren::app {

namespace {

struct SchemeOwner {
  std::function<std::optional<std::filesystem::path>()> documentFolder;
};

std::map<WebKitWebView*, SchemeOwner>& schemeOwners() {
  static std::map<WebKitWebView*, SchemeOwner> owners;
  return owners;
}

void failRequest(WebKitURISchemeRequest* request) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "fileDoesNotExist");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void answerSchemeRequest(WebKitURISchemeRequest* request, gpointer) {
  const char* scheme = webkit_uri_scheme_request_get_scheme(request);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  auto owner = schemeOwners().find(view);
  if (!scheme || !uri || owner == schemeOwners().end()) return failRequest(request);
  // The path exactly as written in the URL (still percent-encoded): decoding happens once, later.
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_ENCODED, nullptr);
  if (!parsed) return failRequest(request);
  std::string path = g_uri_get_path(parsed);
  g_uri_unref(parsed);
  auto response = serveSchemeRequest(scheme, path, webResourcesDirectory(), owner->second.documentFolder());
  if (!response) return failRequest(request);
  auto* bytes = new std::string(std::move(response->bytes));
  GBytes* data = g_bytes_new_with_free_func(bytes->data(), bytes->size(),
                                            [](gpointer p) { delete static_cast<std::string*>(p); }, bytes);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
  WebKitURISchemeResponse* answer = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(data)));
  webkit_uri_scheme_response_set_content_type(answer, response->mimeType.c_str());
  webkit_uri_scheme_request_finish_with_response(request, answer);
  g_object_unref(answer);
  g_object_unref(stream);
  g_bytes_unref(data);
}

void registerSchemesOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  WebKitWebContext* context = webkit_web_context_get_default();
  // Every page is built here from local files: nothing is browsed, so nothing is worth caching.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  for (std::string_view scheme : {kAssetScheme, kBundleScheme}) {
    const std::string name(scheme);
    webkit_web_context_register_uri_scheme(context, name.c_str(), answerSchemeRequest, nullptr, nullptr);
    webkit_security_manager_register_uri_scheme_as_secure(security, name.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, name.c_str());
  }
}

// Views that share a web process must share their settings too: a view with settings of its own
// never loads its page in a shared process.
WebKitSettings* pageSettings() {
  static WebKitSettings* settings = [] {
    WebKitSettings* made = webkit_settings_new();
    // Text pages gain nothing from GL compositing, and on a software GL driver each page process
    // would hold about 100 MB of layer buffers for it.
    webkit_settings_set_hardware_acceleration_policy(made, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    return made;
  }();
  return settings;
}

// The live views of each kind of page, so that a new one joins their web process.
std::map<PageProcess, std::set<WebKitWebView*>>& liveViews() {
  static std::map<PageProcess, std::set<WebKitWebView*>> views;
  return views;
}

struct PolicyData {
  ExternalOpener opener;
};

gboolean decidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                      gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* target = request ? webkit_uri_request_get_uri(request) : nullptr;
  const char* page = webkit_web_view_get_uri(view);
  const bool linkActivation =
      webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
  const auto url = target ? std::optional<std::string>(target) : std::nullopt;
  switch (linkPolicyDecision(url, page ? std::optional<std::string>(page) : std::nullopt, linkActivation)) {
    case LinkDecision::allow:
      // A new window is never made; an allowed anchor jump happens in place.
      if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
      } else {
        webkit_policy_decision_use(decision);
      }
      break;
    case LinkDecision::openOutside:
      static_cast<PolicyData*>(data)->opener(*url);
      webkit_policy_decision_ignore(decision);
      break;
    case LinkDecision::cancel:
      webkit_policy_decision_ignore(decision);
      break;
  }
  return TRUE;
}

GtkWidget* refuseNewWindow(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

}  // namespace

ExternalOpener defaultExternalOpener() {
  return [](const std::string& url) {
    GError* error = nullptr;
    GAppLaunchContext* context = launchContextWithoutPageTuning();
    const bool launched = g_app_info_launch_default_for_uri(url.c_str(), context, &error);
    g_object_unref(context);
    if (!launched) {
      Log::webview.error(std::string("Open link failed: ") + (error ? error->message : "unknown error"));
      g_clear_error(&error);
    }
  };
}

WebKitWebView* createPageWebView(PageProcess process) {
  registerSchemesOnce();
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  std::set<WebKitWebView*>& group = liveViews()[process];
  WebKitWebView* sibling = group.empty() ? nullptr : *group.begin();
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, "settings",
                                            pageSettings(), "related-view", sibling, nullptr));
  g_object_unref(content);
  group.insert(view);
  g_object_weak_ref(G_OBJECT(view), [](gpointer group, GObject* gone) {
    static_cast<std::set<WebKitWebView*>*>(group)->erase(reinterpret_cast<WebKitWebView*>(gone));
  }, &group);
  const GdkRGBA clear{0, 0, 0, 0};
  webkit_web_view_set_background_color(view, &clear);
  g_signal_connect(view, "create", G_CALLBACK(refuseNewWindow), nullptr);
  return view;
}

void applyLinkPolicy(WebKitWebView* view, ExternalOpener opener) {
  g_signal_connect_data(view, "decide-policy", G_CALLBACK(decidePolicy), new PolicyData{std::move(opener)},
                        [](gpointer data, GClosure*) { delete static_cast<PolicyData*>(data); },
                        GConnectFlags(0));
}

void serveSchemes(WebKitWebView* view, std::function<std::optional<std::filesystem::path>()> documentFolder) {
  registerSchemesOnce();
  schemeOwners()[view] = SchemeOwner{std::move(documentFolder)};
  g_object_weak_ref(G_OBJECT(view), [](gpointer, GObject* gone) {
    schemeOwners().erase(reinterpret_cast<WebKitWebView*>(gone));
  }, nullptr);
}

void stopServingSchemes(WebKitWebView* view) { schemeOwners().erase(view); }

void evaluateScript(WebKitWebView* view, const std::string& script, std::function<void(const std::string&)> onError,
                    std::function<void()> onFinished) {
  struct Completion {
    std::function<void(const std::string&)> onError;
    std::function<void()> onFinished;
  };
  auto* completion = onError || onFinished ? new Completion{std::move(onError), std::move(onFinished)} : nullptr;
  webkit_web_view_evaluate_javascript(
      view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Completion> completion(static_cast<Completion*>(data));
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (value) g_object_unref(value);
        if (error && completion && completion->onError) completion->onError(error->message);
        g_clear_error(&error);
        if (completion && completion->onFinished) completion->onFinished();
      },
      completion);
}

namespace {

using ValueDone = std::function<void(JSCValue*)>;

// Hands the script's value (null when it failed) to the ValueDone the call was given, then
// frees that.
template <JSCValue* (*Finish)(WebKitWebView*, GAsyncResult*, GError**)>
void handValueOn(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<ValueDone> done(static_cast<ValueDone*>(data));
  GError* error = nullptr;
  JSCValue* value = Finish(WEBKIT_WEB_VIEW(source), result, &error);
  g_clear_error(&error);
  (*done)(value);
  if (value) g_object_unref(value);
}

}  // namespace

void evaluateScriptForResult(WebKitWebView* view, const std::string& script, std::function<void(JSCValue*)> done) {
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, handValueOn<webkit_web_view_evaluate_javascript_finish>,
                                      new ValueDone(std::move(done)));
}

void awaitScriptForResult(WebKitWebView* view, const std::string& functionBody, std::function<void(JSCValue*)> done) {
  webkit_web_view_call_async_javascript_function(
      view, functionBody.c_str(), static_cast<gssize>(functionBody.size()), nullptr, nullptr, nullptr, nullptr,
      handValueOn<webkit_web_view_call_async_javascript_function_finish>, new ValueDone(std::move(done)));
}

}  // namespace wren::app
