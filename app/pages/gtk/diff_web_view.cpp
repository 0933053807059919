/*
 * Builds the diff page from its first texts and loads it once; after that the sync sends scripts
 * out through the page and receives what the page posts back.
 */
#include "pages/gtk/diff_web_view.hpp"

#include "support/logger.hpp"
#include "support/web_resources.hpp"

namespace wren::app {

namespace core = wrenfold_core;

DiffWebView::DiffWebView(const DiffInputs& initial)
    : sync_(std::make_unique<DiffPageSync>(
          initial, [this](const std::string& script) { page_.evaluate(script); },
          [](const std::string& line) { Log::diff.error(line); })),
      page_(PageProcess::editor, {{"monacoDiffEditor", [this](JSCValue* body) { sync_->receive(body); }}}) {
  // If the bridge script cannot be loaded, the page is built without it.
  page_.loadHtml(core::buildDiffHtml({initial.oldText, initial.newText, initial.fontSize, initial.tokens,
                                      webResourcesBaseUrl(), loadBridgeScript("diff").value_or("")}),
                 webResourcesBaseUrl());
}

}  // namespace wren::app
