/*
 * Wraps an incremental highlighting engine so that several threads can share one session. A
 * theme's colour tokens become the engine's style sheet, calls go to the engine under the
 * session's lock, and the engine's spans, lines and styles are copied into the core's own record
 * types before they are returned. The engine and its theme change together, which lets a save to
 * the highlight cache take text, theme, styles and lines that belong to each other.
 */
#include "highlight/highlight_session.hpp"

#include <fmt/format.h>

#include "highlight_cache.hpp"
#include "hueloom/style.hpp"

namespace wren::highlight {

namespace {

// A token that cannot be read becomes opaque grey, so a faulty theme still gives a complete style
// sheet.
hueloom::Rgba engine_colour(std::string_view text) {
  const theme::Rgba c = parse_hex_colour(text);
  return {c.r, c.g, c.b, c.a};
}

std::vector<HlSpan> to_spans(const std::vector<hueloom::Span>& spans) {
  std::vector<HlSpan> out;
  out.reserve(spans.size());
  for (const auto& s : spans) out.push_back({s.start_utf16, s.len_utf16, s.style_id});
  return out;
}

std::vector<HlLine> to_lines(const std::vector<hueloom::LineSpans>& lines) {
  std::vector<HlLine> out;
  out.reserve(lines.size());
  for (const auto& l : lines) out.push_back({l.line, l.line_start_utf16, to_spans(l.spans)});
  return out;
}

HlUpdate to_update(const hueloom::HighlightUpdate& update) {
  return {to_lines(update.lines), update.line_delta, update.pending_from_line};
}

// Order is kept because a span's style_id is an index into this list.
std::vector<HlStyle> to_styles(const std::vector<hueloom::style::Style>& styles) {
  std::vector<HlStyle> out;
  out.reserve(styles.size());
  for (const auto& s : styles) out.push_back({fg_hex(s.fg), s.bold, s.italic, s.monospace});
  return out;
}

}  // namespace

// Two digits per channel, zero padded: {255, 128, 0, 255} gives "#ff8000ff".
std::string fg_hex(const hueloom::Rgba& colour) {
  return fmt::format("#{:02x}{:02x}{:02x}{:02x}", colour[0], colour[1], colour[2], colour[3]);
}

hueloom::HighlightTheme highlight_theme_from_tokens(const theme::ThemeTokens& tokens) {
  const auto primary = engine_colour(tokens.text_primary);
  const auto secondary = engine_colour(tokens.text_secondary);
  const auto muted = engine_colour(tokens.text_muted);
  const auto accent = engine_colour(tokens.accent);
  const auto accent_hover = engine_colour(tokens.accent_hover);
  const auto success = engine_colour(tokens.success);
  const auto warning = engine_colour(tokens.warning);
  const auto error = engine_colour(tokens.error);
  // accent_20 colours the general heading rule, accent_40 types and tag names, accent_minus_40
  // parameters and attribute names, so changing the accent token shifts all of these with it.
  const auto accent_20 = hueloom::style::hue_rotate(accent, 20.0f);
  const auto accent_40 = hueloom::style::hue_rotate(accent, 40.0f);
  const auto accent_minus_40 = hueloom::style::hue_rotate(accent, -40.0f);

  constexpr bool bold = true;
  constexpr bool italic = true;
  hueloom::HighlightTheme theme;
  theme.foreground = primary;
  // Each rule gives comma-separated scope selectors, a colour, then the bold and italic flags; the
  // two flags are adjacent bools, so a swap would compile unnoticed.
  theme.rules = {
      {"markup.heading.1.markdown, markup.heading.1.setext.markdown, "
       "markup.heading.1.markdown entity.name.section, "
       "markup.heading.1.setext.markdown entity.name.section",
       accent, bold, false},
      {"markup.heading.2.markdown, markup.heading.2.setext.markdown, "
       "markup.heading.2.markdown entity.name.section, "
       "markup.heading.2.setext.markdown entity.name.section",
       accent_hover, bold, false},
      {"markup.heading.markdown, entity.name.section", accent_20, bold, false},
      {"punctuation.definition.heading, punctuation.definition.raw.code-fence, "
       "punctuation.definition.bold, punctuation.definition.italic, "
       "punctuation.definition.strikethrough, punctuation.definition.link, "
       "punctuation.definition.metadata, punctuation.definition.blockquote, "
       "punctuation.definition.thematic-break, meta.separator",
       muted, false, false},
      {"markup.bold", primary, bold, false},
      {"markup.italic", primary, false, italic},
      {"markup.strikethrough", muted, false, false},
      {"meta.link.inline.description, meta.link.reference.description, "
       "meta.link.reference.literal.description",
       accent, false, false},
      {"meta.image.inline.description, meta.image.reference.description", success, false, false},
      {"markup.underline.link", muted, false, false},
      {"meta.link.inet, meta.link.email.lt-gt", accent_hover, false, false},
      {"markup.raw", secondary, false, false},
      {"markup.quote", secondary, false, italic},
      {"constant.other.language-name", muted, false, false},
      {"constant.character.escape", secondary, false, false},
      {"string.other.link.description.title, string.quoted.double.markdown, "
       "string.quoted.single.markdown, string.unquoted.markdown",
       secondary, false, false},
      {"meta.table.header, punctuation.section.table-header", primary, bold, false},
      {"punctuation.separator.table-cell, punctuation.definition.table-cell-alignment", muted,
       false, false},
      {"comment", muted, false, italic},
      {"string", success, false, false},
      {"constant.numeric, constant.language, constant.character", warning, false, false},
      {"keyword, storage", accent, false, false},
      {"entity.name.function, support.function", accent_hover, false, false},
      {"entity.name.type, support.type, support.class, entity.name.tag", accent_40, false, false},
      {"variable.parameter, entity.other.attribute-name", accent_minus_40, false, false},
      {"keyword.operator, punctuation.separator, punctuation.terminator", secondary, false, false},
      {"invalid", error, false, false},
      {"markup.inserted", success, false, false},
      {"markup.deleted", error, false, false},
      {"markup.changed", warning, false, false},
      {"meta.diff.header.from-file, meta.diff.header.to-file, meta.diff.index", secondary, bold,
       false},
      {"meta.diff.range, punctuation.definition.range, meta.separator.diff", muted, false, false},
  };
  return theme;
}

void warm_up_highlighting() { hueloom::warm_up(); }

std::shared_ptr<HighlightSession> HighlightSession::new_(const theme::ThemeTokens& theme) {
  return std::make_shared<HighlightSession>(theme);
}

// The theme is kept beside the engine because the cache fingerprint needs the tokens themselves,
// not the style sheet made from them. The fence highlighter is installed here, before any text can
// be set.
HighlightSession::HighlightSession(const theme::ThemeTokens& theme)
    : state_(State{hueloom::Session(highlight_theme_from_tokens(theme)), theme}) {
  state_.lock()->engine.set_fence_highlighter(fence_highlighter());
}

// The temporary lock handle lives to the end of the full expression, so the conversion in
// to_update also runs under the lock. The one-line methods below rely on the same rule.
HlUpdate HighlightSession::set_text(std::string_view text) {
  return to_update(state_.lock()->engine.set_text(text));
}

// Offsets count UTF-16 units, not bytes: in "é=1" the digit is at 2, though it is byte 3 in UTF-8.
HlUpdate HighlightSession::apply_edit(uint64_t start_utf16, uint64_t len_utf16,
                                      std::string replacement) {
  return to_update(
      state_.lock()->engine.apply_edit({start_utf16, len_utf16, std::move(replacement)}));
}

HlUpdate HighlightSession::continue_highlight(uint32_t max_lines) {
  return to_update(state_.lock()->engine.continue_highlight(max_lines));
}

// The sheet is built before the lock is taken, which keeps the locked part short. The stored theme
// changes only after the engine has taken the sheet, so if that call throws, the old theme stays
// recorded.
HlUpdate HighlightSession::set_theme(const theme::ThemeTokens& theme) {
  auto sheet = highlight_theme_from_tokens(theme);
  auto state = state_.lock();
  auto update = state->engine.set_theme(sheet);
  state->theme = theme;
  return to_update(update);
}

uint32_t HighlightSession::line_count() { return state_.lock()->engine.line_count(); }

std::vector<HlStyle> HighlightSession::style_table() {
  return to_styles(state_.lock()->engine.style_table());
}

void HighlightSession::set_line_budget(uint32_t lines) {
  state_.lock()->engine.set_line_budget(lines);
}

std::vector<HlLine> HighlightSession::spans_for_lines(uint32_t first, uint32_t count) {
  return to_lines(state_.lock()->engine.spans_for_lines(first, count));
}

void HighlightSession::save_highlight_cache(const std::string& folder) {
  std::string text;
  theme::ThemeTokens theme;
  highlight_cache::CacheFile file;
  {
    // All four parts are read under one lock; an edit or theme change between them could file
    // lines under a fingerprint of different text or colours. The line count is asked of the
    // engine directly because this class's own method would take the lock again while it is held.
    auto state = state_.lock();
    text = state->engine.text();
    theme = state->theme;
    file.styles = to_styles(state->engine.style_table());
    file.lines = to_lines(state->engine.spans_for_lines(0, state->engine.line_count()));
  }
  // By now only local copies are used, so other threads can go on editing during the disk work.
  highlight_cache::store_highlight_cache(folder, text, theme, file);
}

}  // namespace wren::highlight
