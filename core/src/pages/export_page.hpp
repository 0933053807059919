// The standalone HTML page an export writes: the rendered note with the document stylesheet,
// math and diagram libraries from the CDN (pinned releases with integrity hashes) and the
// script that runs them.
#pragma once

#include <string>
#include <string_view>

namespace wren::pages {

// The address of a pinned package file on the CDN: base, "/npm/", package@version, "/", file.
std::string cdn_address(std::string_view package, std::string_view version, std::string_view file);

// The page's lines joined by line feeds, without a final one; `title` is escaped here.
std::string build_export_page(std::string_view title, std::string_view body_html);

}  // namespace wren::pages
