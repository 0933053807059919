// The page templates, stylesheets and page scripts, compiled in from the files beside the
// builders and from web/<page>/.
#pragma once

#include <string_view>

namespace wren::pages::assets {

extern const std::string_view preview_html;
extern const std::string_view document_css;
extern const std::string_view preview_css;
extern const std::string_view preview_js;
extern const std::string_view editor_html;
// The start shared by the editor, merge and diff scripts.
extern const std::string_view code_page_js;
extern const std::string_view editor_js;
extern const std::string_view merge_html;
extern const std::string_view merge_js;
extern const std::string_view diff_html;
extern const std::string_view diff_js;
extern const std::string_view chat_html;
extern const std::string_view chat_css;
extern const std::string_view chat_js;
// The exported HTML page's script.
extern const std::string_view export_js;

}  // namespace wren::pages::assets
