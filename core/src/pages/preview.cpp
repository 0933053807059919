/*
 * Builds the preview page from its template and gathers the user's CSS snippets for it. The caller
 * loads the snippets and passes them in through the options; nothing here reads the disk while the
 * page is built. The number formatting and the document stylesheet are also used by other page
 * builders.
 */
#include "pages/preview.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <vector>

#include "file_io.hpp"
#include "pages/page_assets.hpp"
#include "pages/page_text.hpp"
#include "path_util.hpp"

namespace wren::preview {

std::string css_number(double x) {
  if (!std::isfinite(x) || x <= 0) return "16";
  if (std::fabs(x - std::trunc(x)) < std::numeric_limits<double>::epsilon()) {
    // Saturates like a float-to-integer cast of the interface's language.
    constexpr double limit = 9223372036854775807.0;
    // The limit rounds up to 2^63 as a double, one more than int64_t can hold, and casting a value
    // that large would be undefined.
    const int64_t whole = x >= limit ? std::numeric_limits<int64_t>::max() : static_cast<int64_t>(x);
    return std::to_string(whole);
  }
  char buffer[400];
  // A value that gets here has a fraction, so it is below 2^53 and fits the buffer with ease,
  // which is why ec is not checked. For example, 13.5 gives "13.5", while 14.0 has already
  // returned "14".
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed);
  return std::string(buffer, end);
}

std::string_view document_css() { return pages::assets::document_css; }

std::string build_preview_html(const PreviewOptions& options) {
  const bool container = options.scroll_mode != PreviewScrollMode::Document;
  // A fixed text with its keys in this order; it holds no user data.
  const std::string config = std::string("{\"scrollMode\":\"") + (container ? "container" : "document") +
                             "\",\"minimapEnabled\":" + (options.show_minimap ? "true" : "false") + "}";

  std::string page(pages::assets::preview_html);
  pages::substitute(page, "{{HTML_CLASS}}", container ? "wren-scroll-container" : "");
  pages::substitute(page, "{{DOCUMENT_CSS}}", pages::assets::document_css);
  pages::substitute(page, "{{PREVIEW_CSS}}", pages::assets::preview_css);
  pages::substitute(page, "{{FONT_SIZE}}", css_number(options.font_size));
  pages::substitute(page, "{{CONFIG_JSON}}", config);
  pages::substitute(page, "{{BRIDGE_SCRIPT}}", options.bridge_script);
  pages::substitute(page, "{{PREVIEW_JS}}", pages::assets::preview_js);
  pages::substitute(page, "{{ASSET_BASE}}", options.asset_base_url);
  pages::substitute(page, "{{SNIPPET_CSS}}", options.snippet_css);
  // The note goes in last, so placeholder names written in it stay as text. The asset base comes
  // after the stylesheets and scripts, so its placeholder is filled inside those too.
  pages::substitute(page, "{{BODY}}", options.body_html);
  return page;
}

std::string load_snippet_css(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return {};
  std::vector<fs::path> paths;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    // A listing that fails midway keeps the files found so far.
    if (ec) break;
    if (path_util::extension(it->path().string()) == "css") paths.push_back(it->path());
  }
  // Directory order is unspecified, and in CSS the later of two equal rules wins, so sorting keeps
  // the result stable.
  std::sort(paths.begin(), paths.end());
  std::string out;
  bool first = true;
  for (const auto& path : paths) {
    std::string text;
    try {
      text = file_io::read_file(path.string());
    } catch (const std::exception&) {
      continue;  // a folder named like a snippet, or a file we may not read
    }
    if (!path_util::is_valid_utf8(text)) continue;
    // The flag, not an empty `out`, decides on the separator: an empty first file followed by "b"
    // gives "\nb".
    if (!first) out += '\n';
    out += text;
    first = false;
  }
  return out;
}

}  // namespace wren::preview
