// The preview page: a rendered note inside the page that carries the stylesheets, libraries and
// the preview script; also the page that PDF export prints.
#pragma once

#include <string>
#include <string_view>

namespace wren::preview {

enum class PreviewScrollMode : uint8_t {
  Container = 1,  // the inner "wren-scroll" element scrolls, the page never does
  Document = 2,   // the page itself scrolls and grows (PDF export)
};

struct PreviewOptions {
  std::string body_html;
  double font_size = 16;
  bool show_minimap = true;
  PreviewScrollMode scroll_mode = PreviewScrollMode::Container;
  std::string asset_base_url;
  std::string bridge_script;
  std::string snippet_css;
};

std::string build_preview_html(const PreviewOptions& options);

// The user's CSS snippets: every readable UTF-8 "*.css" file of `folder` in name order, joined
// by line feeds; empty when the folder cannot be listed.
std::string load_snippet_css(const std::string& folder);

// A positive finite size as CSS text: whole values without a fraction, others in their shortest
// round-trip form without exponent; anything else is "16".
std::string css_number(double x);

// The styling of rendered Markdown, shared with the HTML export.
std::string_view document_css();

}  // namespace wren::preview
