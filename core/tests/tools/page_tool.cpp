// Builds one page or driving snippet from a JSON request on standard input and writes it to
// standard output, so the page-script tests load exactly what the core builds.
//
// Request: {"build": NAME, ...arguments}; texts missing from a request are empty.
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include "json/value.hpp"
#include "pages/chat_shell.hpp"
#include "pages/diff_shell.hpp"
#include "pages/editor_shell.hpp"
#include "pages/merge_shell.hpp"
#include "markdown_pipeline.hpp"
#include "pages/export_page.hpp"
#include "pages/preview.hpp"
#include "smoke.hpp"

namespace {

using wren::json::Value;

// A member of another type counts as missing too: {"title": 5} gives an empty string, with no
// error. Callers that must tell a missing text from an empty one use optional_text instead.
std::string text(const Value& v, std::string_view key) {
  const Value* member = v.find(key);
  const auto* s = member ? member->get_if<Value::String>() : nullptr;
  return s ? std::string(*s) : std::string();
}
// Keeps apart what text() merges: {"oldText": ""} gives an engaged optional holding an empty
// string, while a missing or non-string member gives nullopt.
std::optional<std::string> optional_text(const Value& v, std::string_view key) {
  const Value* member = v.find(key);
  const auto* s = member ? member->get_if<Value::String>() : nullptr;
  return s ? std::optional<std::string>(*s) : std::nullopt;
}
// True only for a JSON true. A missing member, false, or another type such as 1 or "true" gives
// false, so an argument that should default to true needs its own presence test, as showMinimap
// has in build().
bool flag(const Value& v, std::string_view key) {
  const Value* member = v.find(key);
  const bool* b = member ? member->get_if<bool>() : nullptr;
  return b && *b;
}
// A parsed number may be held as a double, a signed or an unsigned integer, so each alternative is
// tried in turn; without the integer branches, a request holding an integer would silently get the
// fallback. Integers beyond 2^53 may be rounded by the conversion.
double number(const Value& v, std::string_view key, double fallback) {
  const Value* member = v.find(key);
  if (!member) return fallback;
  if (const double* d = member->get_if<double>()) return *d;
  if (const int64_t* i = member->get_if<int64_t>()) return static_cast<double>(*i);
  if (const uint64_t* u = member->get_if<uint64_t>()) return static_cast<double>(*u);
  return fallback;
}
// Going through double loses nothing here, since it holds every 32-bit integer exactly. A fraction
// is cut, so 3.7 becomes 3, and a missing count is 0. The value must lie between 0 and 4294967295,
// because converting a double outside that range to uint32_t is undefined.
uint32_t count(const Value& v, std::string_view key) { return static_cast<uint32_t>(number(v, key, 0)); }

// Without a "theme" member the result is a default ThemeTokens. Once the member is there, every
// listed field is assigned from it, so a partial theme gets empty strings and false for what it
// leaves out, not the struct's defaults.
wren::theme::ThemeTokens theme(const Value& request) {
  const Value* t = request.find("theme");
  if (!t) return {};
  return wren::theme::ThemeTokens{.name = text(*t, "name"),
                                  .is_dark = flag(*t, "isDark"),
                                  .bg_primary = text(*t, "bgPrimary"),
                                  .bg_secondary = text(*t, "bgSecondary"),
                                  .bg_tertiary = text(*t, "bgTertiary"),
                                  .text_primary = text(*t, "textPrimary"),
                                  .text_secondary = text(*t, "textSecondary"),
                                  .text_muted = text(*t, "textMuted"),
                                  .accent = text(*t, "accent"),
                                  .accent_hover = text(*t, "accentHover"),
                                  .border = text(*t, "border"),
                                  .divider = text(*t, "divider"),
                                  .error = text(*t, "error"),
                                  .warning = text(*t, "warning"),
                                  .success = text(*t, "success"),
                                  .editor_bg = text(*t, "editorBg"),
                                  .editor_line_highlight = text(*t, "editorLineHighlight"),
                                  .editor_cursor = text(*t, "editorCursor"),
                                  .editor_selection = text(*t, "editorSelection"),
                                  .monaco_theme = text(*t, "monacoTheme")};
}

// Without a "session" member the default session is returned. Offsets and lengths are taken as
// given: nothing here checks that hunks fit the texts or that conflictCount matches the number of
// conflict hunks, so a request has to keep them consistent itself.
wren::merge3::MergeSession session(const Value& request) {
  using wren::merge3::MergeHunkKind;
  wren::merge3::MergeSession s;
  const Value* v = request.find("session");
  if (!v) return s;
  s.base = text(*v, "base");
  s.yours = text(*v, "yours");
  s.on_disk = text(*v, "onDisk");
  s.disk_sha256 = text(*v, "diskSha256");
  s.initial_result = text(*v, "initialResult");
  s.conflict_count = count(*v, "conflictCount");
  const Value* hunks = v->find("hunks");
  const Value::Array* list = hunks ? hunks->get_if<Value::Array>() : nullptr;
  // One branch is an lvalue and the other a temporary, so the expression yields a copy of the
  // array, which the loop keeps alive until it ends. When "hunks" is missing or not an array, the
  // copy is empty and no hunk is added.
  for (const Value& h : list ? *list : Value::Array{}) {
    const std::string kind = text(h, "kind");
    // Kinds match by exact spelling, and whatever is left becomes Conflict, including a missing or
    // misspelt kind: "ondisk" gives Conflict, not OnDisk.
    s.hunks.push_back({.kind = kind == "yours"    ? MergeHunkKind::Yours
                               : kind == "onDisk" ? MergeHunkKind::OnDisk
                               : kind == "same"   ? MergeHunkKind::Same
                                                  : MergeHunkKind::Conflict,
                       .base_start = count(h, "baseStart"),
                       .base_len = count(h, "baseLen"),
                       .yours_start = count(h, "yoursStart"),
                       .yours_len = count(h, "yoursLen"),
                       .disk_start = count(h, "diskStart"),
                       .disk_len = count(h, "diskLen"),
                       .result_start = count(h, "resultStart"),
                       .result_len = count(h, "resultLen")});
  }
  return s;
}

// A role other than exactly "user" or "system", or none at all, becomes Assistant.
wren::chat_shell::ChatRenderMessage message(const Value& m) {
  const std::string role = text(m, "role");
  return {.id = text(m, "id"),
          .role = role == "user"     ? wren::chat_history::Role::User
                  : role == "system" ? wren::chat_history::Role::System
                                     : wren::chat_history::Role::Assistant,
          .body_html = text(m, "bodyHtml"),
          .can_insert = flag(m, "canInsert")};
}
// Keeps the order of the request. A missing or non-array "messages" gives an empty list, so a chat
// page can be built with no messages.
std::vector<wren::chat_shell::ChatRenderMessage> messages(const Value& request) {
  std::vector<wren::chat_shell::ChatRenderMessage> out;
  const Value* list = request.find("messages");
  const Value::Array* array = list ? list->get_if<Value::Array>() : nullptr;
  for (const Value& m : array ? *array : Value::Array{}) out.push_back(message(m));
  return out;
}

// Compares the name with each known build and returns at the first match. The arguments shared by
// several pages are read before that, and a build that has no use for them ignores them.
std::string build(const Value& r) {
  using namespace wren;
  const std::string name = text(r, "build");
  const std::string asset_base = text(r, "assetBase");
  const std::string bridge = text(r, "bridgeScript");
  const double font_size = number(r, "fontSize", 14);
  if (name == "preview") {
    // The font size is read again because the preview falls back to 16, not the 14 used elsewhere.
    // The minimap shows unless the request says otherwise: a missing showMinimap gives true, and a
    // present one must be true to keep it. Any scrollMode but "document" means Container.
    return preview::build_preview_html({.body_html = text(r, "bodyHtml"),
                                        .font_size = number(r, "fontSize", 16),
                                        .show_minimap = !r.find("showMinimap") || flag(r, "showMinimap"),
                                        .scroll_mode = text(r, "scrollMode") == "document"
                                                           ? preview::PreviewScrollMode::Document
                                                           : preview::PreviewScrollMode::Container,
                                        .asset_base_url = asset_base,
                                        .bridge_script = bridge,
                                        .snippet_css = text(r, "snippetCss")});
  }
  if (name == "editor") {
    const Value* t = r.find("theme");
    // Being a named object, this makes both branches below lvalues, so colours binds to one of
    // them without a copy and stays valid through the call.
    const Value none;
    const Value& colours = t ? *t : none;
    return editor_shell::build_editor_html({.initial_text = text(r, "initialText"),
                                            .font_size = font_size,
                                            .theme = {.is_dark = flag(colours, "isDark"),
                                                      .editor_bg = text(colours, "editorBg"),
                                                      .editor_line_highlight = text(colours, "editorLineHighlight"),
                                                      .editor_cursor = text(colours, "editorCursor"),
                                                      .editor_selection = text(colours, "editorSelection")},
                                            .asset_base_url = asset_base,
                                            .bridge_script = bridge});
  }
  if (name == "merge") {
    return merge_shell::build_merge_html({.session = session(r),
                                          .font_size = font_size,
                                          .theme = theme(r),
                                          .asset_base_url = asset_base,
                                          .bridge_script = bridge});
  }
  if (name == "mergeSetSession") return merge_shell::build_merge_set_session_js(session(r));
  if (name == "mergeApplyFailed")
    return merge_shell::build_merge_apply_failed_js(text(r, "message"), flag(r, "canRefresh"));
  if (name == "mergeTheme") return merge_shell::build_merge_theme_js(theme(r));
  if (name == "diff") {
    return diff_shell::build_diff_html({.old_text = text(r, "oldText"),
                                        .new_text = text(r, "newText"),
                                        .font_size = font_size,
                                        .theme = theme(r),
                                        .asset_base_url = asset_base,
                                        .bridge_script = bridge});
  }
  if (name == "diffTheme") return diff_shell::build_diff_theme_js(theme(r));
  if (name == "diffFontSize") return diff_shell::build_diff_font_size_js(font_size);
  if (name == "diffSetTexts") {
    // A side missing from the request is passed as nullopt, so {"newText": "b"} hands over no old
    // text rather than an empty one.
    return diff_shell::build_diff_set_texts_js(optional_text(r, "oldText"), optional_text(r, "newText"));
  }
  if (name == "chat") {
    return chat_shell::build_chat_html({.messages = messages(r),
                                        .theme = theme(r),
                                        .asset_base_url = asset_base,
                                        .bridge_script = bridge,
                                        .show_typing_indicator = flag(r, "showTypingIndicator")});
  }
  if (name == "chatSetMessages")
    return chat_shell::build_chat_set_messages_js(messages(r), flag(r, "showTypingIndicator"));
  if (name == "chatUpdateMessage") {
    const Value* m = r.find("message");
    // The temporary Value lives until the whole return expression is done, so message() can take
    // it by reference.
    return chat_shell::build_chat_update_message_js(message(m ? *m : Value()));
  }
  // The page an export writes: the note rendered in export mode (or a given body) under a title.
  if (name == "export") {
    // The presence of "markdown" decides, not its content: an empty markdown text is still
    // rendered, and bodyHtml is then ignored.
    std::string body = r.find("markdown")
                           ? markdown_pipeline::markdown_to_html(text(r, "markdown"), markdown_pipeline::RenderTarget::Export)
                           : text(r, "bodyHtml");
    return pages::build_export_page(text(r, "title"), body);
  }
  // Gives the rendered body alone, without the page that "preview" builds around a bodyHtml.
  if (name == "previewBody") return markdown_pipeline::markdown_to_html(text(r, "markdown"), markdown_pipeline::RenderTarget::Preview);
  if (name == "smokeDocument") return smoke::smoke_document();
  if (name == "smokeEditorProbe") return smoke::smoke_editor_probe();
  if (name == "smokePreviewProbe") return smoke::smoke_preview_probe();
  // A request without "build" ends here as well, with nothing after the colon. main() turns the
  // exception into a message and exit status 1.
  throw std::runtime_error("unknown build: " + name);
}

}  // namespace

int main() {
  try {
    // Stream buffer iterators take every byte up to the end of input, including the white space
    // that formatted extraction would skip.
    const std::string input{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    // The page is complete before the first byte is written, so a failure in parsing or building
    // leaves standard output empty. No newline is added, which keeps the output exactly what the
    // builder returned.
    std::cout << build(Value::parse(input));
    return 0;
  } catch (const std::exception& e) {
    // Goes to standard error so that the message can't be mistaken for a page.
    std::cerr << "page_tool: " << e.what() << "\n";
    return 1;
  }
}
