// What every page host shares on WebKitGTK: a web view with a transparent background, the link
// policy on navigations and new-window requests, no new windows, the two URL schemes registered
// once per process and answered for the view that asked, and script evaluation.
#pragma once

#include <webkit/webkit.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace wren::app {

// Opens a URL outside the app (the system's default application); replaceable for tests.
using ExternalOpener = std::function<void(const std::string& url)>;
ExternalOpener defaultExternalOpener();

// Pages of one kind share a web process: each process costs about 45 MB before its page does
// anything, and every page is our own. Editors and previews keep apart, so that a preview's render
// never holds up a key typed into an editor.
enum class PageProcess { editor, preview };

// A new web view (floating reference) with its own user content manager and no background, in the
// web process of the other live views of its kind.
WebKitWebView* createPageWebView(PageProcess process);

// Judges every navigation and new-window request of `view` with the link policy; a link sent
// outside goes to `opener` and the navigation is cancelled.
void applyLinkPolicy(WebKitWebView* view, ExternalOpener opener);

// Serves "wren-asset" from `documentFolder()` for this view and "wren-bundle" from the web
// resources; the registration ends with the view, or earlier with stopServingSchemes.
void serveSchemes(WebKitWebView* view, std::function<std::optional<std::filesystem::path>()> documentFolder);
// Requests the view makes from now on fail. Its host calls this as it goes: the view may outlive
// it (the toolkit still holds it), and `documentFolder` reads the host.
void stopServingSchemes(WebKitWebView* view);

// Evaluates without waiting; `onError` receives the failure's message, then `onFinished` runs
// whether the script ran or failed.
void evaluateScript(WebKitWebView* view, const std::string& script,
                    std::function<void(const std::string&)> onError = nullptr,
                    std::function<void()> onFinished = nullptr);
// Evaluates and hands the script's value to `done` (null when the script failed).
void evaluateScriptForResult(WebKitWebView* view, const std::string& script, std::function<void(JSCValue*)> done);
// Runs `functionBody` as the body of an async function and hands `done` the value it returns,
// once a promise it returns has settled (null when it threw or the promise was rejected).
void awaitScriptForResult(WebKitWebView* view, const std::string& functionBody, std::function<void(JSCValue*)> done);

}  // namespace wren::app
