/*
 * Decides whether new inputs can be sent to the preview page as scripts or need a fresh page load.
 * The last* fields record what the page was given; a change that arrives while a load is under way
 * waits in the pending* fields, and navigationFinished sends those once the page can run scripts.
 * Messages from the page come in through receive, which logs a line, opens a wiki link or answers
 * a request for a Prism component. That answer is queued through dispatchMain and is dropped if
 * this object has gone by then.
 */
#include "pages/preview_page_sync.hpp"

#include "support/atomic_file.hpp"
#include "pages/page_message.hpp"
#include "pages/script_values.hpp"

namespace wren::app {

PreviewPageSync::PreviewPageSync(PreviewHostActions actions) : actions_(std::move(actions)) {}

void PreviewPageSync::update(const PreviewInputs& inputs) {
  // Compared with the folder of the last page load, which changes only when a new load starts.
  const bool folderUnchanged = lastDocumentDirectory_ == inputs.documentDirectory;
  documentDirectory_ = inputs.documentDirectory;
  const bool generationChanged = inputs.documentGeneration != lastDocumentGeneration_;
  lastDocumentGeneration_ = inputs.documentGeneration;
  isDark_ = inputs.isDark;

  if (didStartLoad_ && folderUnchanged) {
    if (inputs.html != lastHtml_) {
      // Recorded even while the page is loading, since the pending copy is sure to be sent or
      // replaced by a newer one before the next comparison matters.
      lastHtml_ = inputs.html;
      if (isLoaded_) {
        actions_.evaluateContent(contentUpdateScript(inputs.html, generationChanged));
      } else {
        pendingHtml_ = inputs.html;
        // Set but not cleared here: if a document switch is followed by another body before the
        // load ends, the move to the top still happens.
        if (generationChanged) pendingScrollReset_ = true;
      }
    } else if (generationChanged) {
      if (isLoaded_) {
        actions_.evaluate(scrollResetScript());
      } else {
        pendingScrollReset_ = true;
      }
    }
    if (inputs.fontSize != lastFontSize_) {
      if (!isLoaded_) {
        pendingFontSize_ = inputs.fontSize;
      } else if (auto script = fontSizeScript(inputs.fontSize)) {
        // Recorded only once a script exists, so a non-finite size is not taken as delivered.
        lastFontSize_ = inputs.fontSize;
        actions_.evaluate(*script);
      }
    }
    if (inputs.showMinimap != lastShowMinimap_) {
      if (isLoaded_) {
        lastShowMinimap_ = inputs.showMinimap;
        actions_.evaluate(minimapScript(inputs.showMinimap));
      } else {
        pendingMinimap_ = inputs.showMinimap;
      }
    }
    // The scheme needs no pending field: isDark_ already holds the newest value and
    // navigationFinished sends it.
    if (isLoaded_) sendColorScheme();
    return;
  }

  // A new page starts from these inputs, so they become the last known values and whatever waited
  // for the previous page is discarded. The state is settled before loadPage is called, so a
  // finish reported from within that call would find it complete.
  didStartLoad_ = true;
  lastDocumentDirectory_ = inputs.documentDirectory;
  lastHtml_ = inputs.html;
  lastFontSize_ = inputs.fontSize;
  lastShowMinimap_ = inputs.showMinimap;
  isLoaded_ = false;
  pendingHtml_.reset();
  pendingFontSize_.reset();
  pendingMinimap_.reset();
  pendingScrollReset_ = false;
  // The new page has been told no scheme, so the next sendColorScheme must not be skipped.
  sentIsDark_.reset();
  std::optional<std::string> base =
      inputs.documentDirectory ? std::optional<std::string>("wren-asset:///") : actions_.webResourcesUrl;
  actions_.loadPage({inputs.html, inputs.fontSize, inputs.showMinimap, base});
}

// Sends what piled up during the load. A waiting body carries the scroll reset in its own script,
// so the separate reset script runs only when no body waits. The pending fields are emptied before
// their scripts are handed over, so they are not sent twice.
void PreviewPageSync::navigationFinished() {
  isLoaded_ = true;
  if (pendingHtml_) {
    std::string html = std::move(*pendingHtml_);
    bool reset = pendingScrollReset_;
    pendingHtml_.reset();
    pendingScrollReset_ = false;
    actions_.evaluateContent(contentUpdateScript(html, reset));
  } else if (pendingScrollReset_) {
    pendingScrollReset_ = false;
    actions_.evaluate(scrollResetScript());
  }
  if (pendingFontSize_) {
    double size = *pendingFontSize_;
    pendingFontSize_.reset();
    if (auto script = fontSizeScript(size)) {
      lastFontSize_ = size;
      actions_.evaluate(*script);
    }
  }
  if (pendingMinimap_) {
    bool enabled = *pendingMinimap_;
    pendingMinimap_.reset();
    lastShowMinimap_ = enabled;
    actions_.evaluate(minimapScript(enabled));
  }
  sendColorScheme();
}

void PreviewPageSync::sendColorScheme() {
  // An empty optional equals neither true nor false, so the first call after a load sends the
  // scheme whichever it is.
  if (sentIsDark_ == isDark_) return;
  sentIsDark_ = isDark_;
  actions_.evaluate(colorSchemeScript(isDark_));
}

// Unknown handler names and bodies of the wrong kind are ignored without a reply.
void PreviewPageSync::receive(const std::string& handler, JSCValue* body) {
  if (handler == "previewLogging") {
    if (auto line = stringValue(body)) {
      // The text prefix alone marks an error; the fallback in contentUpdateScript logs with the
      // same prefix.
      if (actions_.log) actions_.log("Preview JS: " + *line, line->starts_with("Console Error"));
    }
  } else if (handler == "prismLanguageLoader") {
    auto id = stringField(body, "id");
    auto requestId = stringField(body, "reqId");
    if (id && requestId) prismComponent(*id, *requestId);
  } else if (handler == "wikiLinkNavigation") {
    auto target = stringValue(body);
    if (target && actions_.openWikiLink) actions_.openWikiLink(*target);
  }
}

// The id becomes part of a file name, so only ASCII letters, digits and hyphens pass; a slash or
// dot, which could lead to another folder, ends the request without a reply.
void PreviewPageSync::prismComponent(const std::string& id, const std::string& requestId) {
  for (char c : id) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok) return;
  }
  // The JavaScript literal null, sent unquoted when the file cannot be read or is not UTF-8.
  std::string component = "null";
  if (actions_.webResources) {
    auto text = readWholeFile(*actions_.webResources / "vendor/prism/components" / ("prism-" + id + ".min.js"));
    // jsonString copies bytes above ASCII as they are, so the text has to be valid UTF-8
    // beforehand.
    if (text && g_utf8_validate(text->data(), static_cast<gssize>(text->size()), nullptr)) {
      component = jsonString(*text);
    }
  }
  std::string script = "window.__wrenPrismResolve && window.__wrenPrismResolve(" + jsonString(requestId) + ", " +
                       component + ");";
  // The window behind the view may close before the reply runs; this host goes with it.
  actions_.dispatchMain([evaluate = actions_.evaluate, script = std::move(script), alive = std::weak_ptr<bool>(alive_)] {
    // alive_ is the sole strong owner of the flag, so the lock fails once this object is
    // destroyed.
    if (alive.lock()) evaluate(script);
  });
}

// The page's own __wrenApplyContent takes over when it is defined. Otherwise the script notes the
// scroll position, swaps the body and renders it, then reads offsetHeight to force a layout,
// because a position set before the new height is known could be clamped. With reset the noted
// position becomes 0, 0.
std::string PreviewPageSync::contentUpdateScript(const std::string& html, bool reset) {
  const std::string flag = reset ? "true" : "false";
  return "(function () { var html = " + jsonArrayOfOne(html) + "[0]; var reset = " + flag +
         ";"
         " if (typeof window.__wrenApplyContent === 'function') { window.__wrenApplyContent(html, reset); return; }"
         " var scroller = window.__wrenScrollEl; var x = scroller ? scroller.scrollLeft : window.scrollX;"
         " var y = scroller ? scroller.scrollTop : window.scrollY;"
         " var content = document.getElementById('wren-content'); if (content) { content.innerHTML = html; }"
         " if (typeof window.renderAll === 'function') { window.renderAll(); }"
         " else if (window.WRENBridge) { window.WRENBridge.log('Console Error: renderAll not ready yet'); }"
         " if (content) { void content.offsetHeight; }"
         " if (reset) { x = 0; y = 0; }"
         " if (scroller) { scroller.scrollLeft = x; scroller.scrollTop = y; } else { window.scrollTo(x, y); }"
         " })();";
}

std::string PreviewPageSync::scrollResetScript() {
  return "if (window.__wrenScrollEl) { window.__wrenScrollEl.scrollLeft = 0; window.__wrenScrollEl.scrollTop = 0; }"
         " else { window.scrollTo(0, 0); }";
}

// A size of 16.5 gives '16.5px'; a non-finite size gives no script.
std::optional<std::string> PreviewPageSync::fontSizeScript(double size) {
  auto number = scriptNumber(size);
  if (!number) return std::nullopt;
  return "document.body.style.fontSize = '" + *number + "px';";
}

std::string PreviewPageSync::minimapScript(bool enabled) {
  return std::string("if (typeof setMinimapEnabled === 'function') { setMinimapEnabled(") +
         (enabled ? "true" : "false") + "); }";
}

std::string PreviewPageSync::colorSchemeScript(bool isDark) {
  return std::string("if (typeof window.__wrenSetColorScheme === 'function') { window.__wrenSetColorScheme('") +
         (isDark ? "dark" : "light") + "'); }";
}

}  // namespace wren::app
