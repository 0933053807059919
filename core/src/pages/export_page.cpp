/*
 * Assembles the exported page as one string, from the doctype down to the closing tag, in the
 * order the browser reads it. The head carries the escaped title, the stylesheets and the CDN
 * scripts; the body carries the rendered note and then the inline script. Library addresses come
 * from the versions below and their hashes from the integrity header, so the two have to agree.
 */
#include "pages/export_page.hpp"

#include <fmt/format.h>

#include "pages/export_integrity.hpp"
#include "pages/page_assets.hpp"
#include "pages/preview.hpp"
#include "svg_block.hpp"

#ifndef WREN_CDN_BASE
#error "WREN_CDN_BASE must name the CDN that serves npm packages"
#endif

namespace wren::pages {
namespace {

// Change a version only together with its hashes in export_integrity.hpp: a browser refuses a file
// whose content does not match its integrity value.
constexpr std::string_view katex_version = "0.18.9";
constexpr std::string_view mermaid_version = "12.0.0";

constexpr std::string_view export_body_rule = "body { max-width: 800px; margin: 0 auto; padding: 2rem; }";
constexpr std::string_view noscript_rule =
    ".math-block, .math-inline, .mermaid { border: 1px solid #ccc; padding: 0.5rem; background: #fff0f0; }";

// The text as lines of the page: one final line feed of its own is dropped.
std::string_view as_lines(std::string_view text) {
  // Callers add their own line feed afterwards. Only one is dropped, so "a\n\n" keeps its blank
  // line.
  if (text.ends_with('\n')) text.remove_suffix(1);
  return text;
}

// The attribute escapes, and the apostrophe too.
std::string escape_title(std::string_view title) {
  // The apostrophe is replaced after html_escape has run, so the ampersand of "&#39;" does not go
  // through that escaping itself.
  std::string escaped = svg_block::html_escape(title);
  std::string out;
  out.reserve(escaped.size());
  for (char c : escaped) {
    if (c == '\'') {
      out += "&#39;";
    } else {
      out += c;
    }
  }
  return out;
}

std::string script_element(std::string_view package, std::string_view version, std::string_view file,
                           std::string_view integrity, bool deferred) {
  // Browsers check the integrity of a file from another origin only when it is fetched with CORS,
  // hence the crossorigin attribute.
  return fmt::format(R"(<script{} src="{}" integrity="{}" crossorigin="anonymous"></script>)",
                     deferred ? " defer" : "", cdn_address(package, version, file), integrity);
}

}  // namespace

std::string cdn_address(std::string_view package, std::string_view version, std::string_view file) {
  return fmt::format("{}/npm/{}@{}/{}", WREN_CDN_BASE, package, version, file);
}

std::string build_export_page(std::string_view title, std::string_view body_html) {
  const std::string_view lines[] = {
      "<!DOCTYPE html>",
      "<html>",
      "<head>",
      R"(<meta charset="utf-8">)",
  };
  std::string page;
  page.reserve(body_html.size() + preview::document_css().size() + assets::export_js.size() + 2048);
  for (auto line : lines) {
    page += line;
    page += '\n';
  }
  page += fmt::format("<title>{}</title>\n", escape_title(title));
  page += fmt::format(R"(<link rel="stylesheet" href="{}" integrity="{}" crossorigin="anonymous">)",
                      cdn_address("katex", katex_version, "dist/katex.min.css"), integrity::katex_css);
  page += "\n<style>\n";
  page += as_lines(preview::document_css());
  page += '\n';
  page += export_body_rule;
  page += "\n</style>\n";
  page += script_element("katex", katex_version, "dist/katex.min.js", integrity::katex_js, true);
  page += '\n';
  page += script_element("katex", katex_version, "dist/contrib/auto-render.min.js", integrity::auto_render_js,
                         true);
  page += '\n';
  // Mermaid is not deferred, so it has run before the inline script at the end of the body. The
  // deferred KaTeX files run only once the whole page is parsed, so that script cannot use them
  // straight away.
  page += script_element("mermaid", mermaid_version, "dist/mermaid.min.js", integrity::mermaid_js, false);
  page += "\n<noscript>\n<style>\n";
  page += noscript_rule;
  page += "\n</style>\n</noscript>\n</head>\n<body>\n";
  page += as_lines(body_html);
  page += "\n<script>\n";
  page += as_lines(assets::export_js);
  page += "\n</script>\n</body>\n</html>";
  return page;
}

}  // namespace wren::pages
