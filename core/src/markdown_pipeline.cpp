#include "markdown_pipeline.hpp"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "error.hpp"
#include "front_matter.hpp"
#include "graph.hpp"
#include "html_sanitize.hpp"
#include "markdown_bounds.hpp"
#include "markdown_pieces.hpp"
#include "markdown_pipeline_paths.hpp"
#include "markdown_tree_html.hpp"
#include "math_preprocess.hpp"
#include "path_util.hpp"
#include "unicode.hpp"

namespace wren::markdown_pipeline {
namespace {

constexpr int cmark_options = CMARK_OPT_UNSAFE | CMARK_OPT_TABLE_PREFER_STYLE_ATTRIBUTES;

struct Parsed {
  std::unique_ptr<cmark_parser, void (*)(cmark_parser*)> parser{nullptr, cmark_parser_free};
  std::unique_ptr<cmark_node, void (*)(cmark_node*)> document{nullptr, cmark_node_free};
};

// CommonMark with exactly the table, strikethrough and task-list extensions.
Parsed parse(std::string_view text) {
  static std::once_flag registered;
  std::call_once(registered, [] { cmark_gfm_core_extensions_ensure_registered(); });
  Parsed p;
  p.parser.reset(cmark_parser_new(cmark_options));
  for (const char* name : {"table", "strikethrough", "tasklist"}) {
    cmark_syntax_extension* ext = cmark_find_syntax_extension(name);
    if (ext == nullptr) throw UnexpectedFailure(std::string("cmark-gfm: extension missing: ") + name);
    cmark_parser_attach_syntax_extension(p.parser.get(), ext);
  }
  cmark_parser_feed(p.parser.get(), text.data(), text.size());
  p.document.reset(cmark_parser_finish(p.parser.get()));
  return p;
}

std::string render_html(const Parsed& p) {
  char* html = cmark_render_html(p.document.get(), cmark_options, cmark_parser_get_syntax_extensions(p.parser.get()));
  std::string out(html);
  cmark_get_default_mem_allocator()->free(html);
  return out;
}

bool is_svg_fence(cmark_node* node) {
  int length = 0;
  int offset = 0;
  char fence_char = 0;
  if (cmark_node_get_type(node) != CMARK_NODE_CODE_BLOCK || !cmark_node_get_fenced(node, &length, &offset, &fence_char)) {
    return false;
  }
  const char* info = cmark_node_get_fence_info(node);
  std::string_view rest = unicode::trim_start(info == nullptr ? "" : info);
  std::size_t end = 0;
  for (std::size_t p = 0; p < rest.size() && !unicode::is_white_space(unicode::decode(rest, p));) end = p;
  const auto word = rest.substr(0, end);
  return word.size() == 3 && (word[0] | 0x20) == 's' && (word[1] | 0x20) == 'v' && (word[2] | 0x20) == 'g';
}

cmark_node* html_block(const std::string& literal) {
  cmark_node* node = cmark_node_new(CMARK_NODE_HTML_BLOCK);
  cmark_node_set_literal(node, literal.c_str());
  return node;
}

// Replaces each valid fenced SVG block by its placeholder paragraph, numbering on from `blocks`;
// an invalid one stays code, under Preview after a note that says why. Every placeholder of a
// render shares `nonce`, made on first use.
void intercept_svg_blocks(cmark_node* document, RenderTarget target, std::vector<SvgBlock>& blocks,
                          std::string& nonce) {
  std::vector<cmark_node*> fences;
  cmark_iter* iter = cmark_iter_new(document);
  for (auto ev = cmark_iter_next(iter); ev != CMARK_EVENT_DONE; ev = cmark_iter_next(iter)) {
    cmark_node* node = cmark_iter_get_node(iter);
    if (ev == CMARK_EVENT_ENTER && is_svg_fence(node)) fences.push_back(node);
  }
  cmark_iter_free(iter);

  for (cmark_node* fence : fences) {
    const char* literal = cmark_node_get_literal(fence);
    auto result = svg_block::validate(literal == nullptr ? "" : literal);
    if (auto* svg = std::get_if<svg_block::ValidSvg>(&result)) {
      if (nonce.empty()) nonce = new_nonce();
      std::string placeholder = "wren-svg-" + nonce + "-" + std::to_string(blocks.size());
      cmark_node_replace(fence, html_block("<p>" + placeholder + "</p>"));
      cmark_node_free(fence);
      blocks.push_back({std::move(placeholder), std::move(*svg)});
    } else if (target == RenderTarget::Preview) {
      const auto& rejection = std::get<svg_block::SvgRejection>(result);
      cmark_node_insert_before(fence, html_block("<div class=\"svg-block-error\">" +
                                                 svg_block::html_escape(svg_block::rejection_message(rejection)) +
                                                 "</div>\n"));
    }
  }
}

// A parse of `text` within the bounds on nesting, its SVG blocks taken out.
Parsed parse_bounded(std::string_view text, RenderTarget target, std::vector<SvgBlock>& blocks, std::string& nonce) {
  Parsed parsed = parse(text);
  markdown_bounds::flatten_deep_blocks(parsed.document.get(), text);
  intercept_svg_blocks(parsed.document.get(), target, blocks, nonce);
  return parsed;
}

// Puts each block's picture in place of its placeholder paragraph in the HTML from `from` on,
// in one pass over it.
void inline_pictures(std::string& html, std::size_t from, const std::vector<SvgBlock>& blocks) {
  if (blocks.empty() || html.find("<p>wren-svg-", from) == std::string::npos) return;
  // Every placeholder of a call is this prefix followed by the block's index.
  const std::string& first = blocks.front().placeholder;
  const std::string prefix = "<p>" + first.substr(0, first.rfind('-') + 1);
  const std::string tail = html.substr(from);
  html.resize(from);
  std::size_t copied = 0;
  for (std::size_t at = tail.find(prefix); at != std::string::npos; at = tail.find(prefix, at + 1)) {
    std::size_t digits_end = at + prefix.size();
    while (digits_end < tail.size() && tail[digits_end] >= '0' && tail[digits_end] <= '9') ++digits_end;
    const std::string_view digits(tail.data() + at + prefix.size(), digits_end - at - prefix.size());
    if (digits.empty() || (digits.size() > 1 && digits[0] == '0') || digits.size() > 9 ||
        tail.compare(digits_end, 4, "</p>") != 0) {
      continue;
    }
    const std::size_t index = std::stoul(std::string(digits));
    if (index >= blocks.size()) continue;
    html.append(tail, copied, at - copied);
    html += svg_block::img_tag(blocks[index].svg.data_url(), blocks[index].svg.alt());
    copied = digits_end + 4;
  }
  html.append(tail, copied);
}

// The note written from the tree a piece at a time, so that one piece's tree is held at once;
// nothing when some raw HTML needs the full parse.
std::optional<std::string> tree_html_in_pieces(std::string_view text, std::string_view trailing_html,
                                               RenderTarget target, html_sanitize::Strictness strictness,
                                               std::size_t piece_bytes, std::vector<SvgBlock>& blocks,
                                               bool with_pictures) {
  // A note's HTML is seldom three times its size, so the buffer is not moved as it grows; pages
  // reserved and never written take no memory.
  markdown_tree_html::PieceWriter writer(strictness, text.size() * 3);
  std::string nonce;
  std::vector<std::size_t> starts = markdown_pieces::piece_starts(text, piece_bytes);
  starts.push_back(text.size());
  // A piece that leaves a block open takes in the next; after a few, the rest of the note.
  constexpr int kMaxJoins = 4;
  std::size_t begin = 0;
  for (std::size_t next = 0; begin < text.size(); ++next) {
    const std::size_t blocks_before = blocks.size();
    Parsed parsed;
    for (int joins = 0;; ++joins) {
      const std::string_view piece = text.substr(begin, starts[next] - begin);
      blocks.resize(blocks_before);
      parsed = parse_bounded(piece, target, blocks, nonce);
      if (starts[next] == text.size()) break;
      const auto lines = static_cast<int>(std::count(piece.begin(), piece.end(), '\n'));
      if (markdown_pieces::ends_closed(parsed.document.get(), lines)) break;
      next = joins + 1 < kMaxJoins ? next + 1 : starts.size() - 1;
    }
    const std::size_t written = writer.html().size();
    if (!writer.add(parsed.document.get())) return std::nullopt;
    // A piece's pictures go in as it is written, so the whole HTML is never copied for them.
    if (with_pictures && blocks.size() > blocks_before) inline_pictures(writer.html(), written, blocks);
    begin = starts[next];
  }
  return std::move(writer).finish(trailing_html);
}

// The text the parser reads: citations rendered, wiki links rewritten, math marked up and
// over-padded tables escaped. Each stage's text is dropped once the next is made, so at most two
// copies of the note are held at once. Markers are rendered against the bibliography only when
// a style is given; without one they stay literal text and there is no bibliography block.
std::string text_to_parse(std::string_view body, const citations::Bibliography* bibliography,
                          std::optional<citations::CslStyle> style, std::string& bibliography_html) {
  std::string linked;
  if (style && bibliography != nullptr) {
    auto cited = citations::render::render_citations(body, *bibliography, *style);
    bibliography_html = std::move(cited.bibliography_html);
    linked = graph::rewrite_wiki_links(cited.text);
  } else {
    linked = graph::rewrite_wiki_links(body);
  }
  std::string with_math = math_preprocess::preprocess_math(linked);
  linked = std::string();
  return markdown_bounds::escape_padded_tables(with_math);
}

}  // namespace

std::string new_nonce() {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw UnexpectedFailure("random source: no bytes for the nonce");
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

std::optional<RenderResult> render_markdown_by(SanitisePath path, std::string_view text, RenderTarget target,
                                               const citations::Bibliography* bibliography,
                                               std::optional<citations::CslStyle> style, bool collect_svg_blocks,
                                               std::size_t piece_bytes) {
  // 1. Front matter is metadata, not content.
  const std::string_view body = front_matter::split_front_matter(text).body;

  // 2-4. Citations, wiki links as ordinary Markdown links, math delimiters as raw math elements,
  // and the bound on table padding.
  std::string bibliography_html;
  std::string bounded = text_to_parse(body, bibliography, style, bibliography_html);

  // 5-8. Parse within the bound on nesting, take fenced SVG blocks out of the tree, and write
  // sanitised HTML with the bibliography block straight after it. Most notes are written from
  // the tree with the policy directly, a piece at a time; raw HTML that needs a real HTML5 parse
  // to be understood sends the note through cmark's renderer and the sanitiser.
  const auto strictness =
      target == RenderTarget::Preview ? html_sanitize::Strictness::Preview : html_sanitize::Strictness::Strict;
  RenderResult result;
  std::optional<std::string> from_tree;
  // The HTML parser repairs broken UTF-8 its own way; such a note takes the full parse.
  const bool valid_text = path_util::is_valid_utf8(bounded) && path_util::is_valid_utf8(bibliography_html);
  if (path != SanitisePath::FullParse && valid_text) {
    from_tree = tree_html_in_pieces(bounded, bibliography_html, target, strictness, piece_bytes, result.svg_blocks,
                                    !collect_svg_blocks);
  }
  if (!from_tree && path == SanitisePath::TreeOnly) return std::nullopt;
  if (from_tree) {
    result.html = std::move(*from_tree);
  } else {
    result.svg_blocks.clear();
    std::string nonce;
    std::string html = render_html(parse_bounded(bounded, target, result.svg_blocks, nonce));
    bounded = std::string();
    html += bibliography_html;
    result.html = html_sanitize::sanitize(html, strictness);
    // 9. Pictures go in after sanitising, so their data URLs never meet the scheme allow-list.
    if (!collect_svg_blocks) inline_pictures(result.html, 0, result.svg_blocks);
  }
  if (!collect_svg_blocks) result.svg_blocks.clear();
  return result;
}

RenderResult render_markdown(std::string_view text, RenderTarget target, const citations::Bibliography* bibliography,
                             std::optional<citations::CslStyle> style, bool collect_svg_blocks) {
  return std::move(*render_markdown_by(SanitisePath::Either, text, target, bibliography, style, collect_svg_blocks));
}

std::string markdown_to_html(std::string_view text, RenderTarget target, const citations::Bibliography* bibliography,
                             std::optional<citations::CslStyle> style) {
  return render_markdown(text, target, bibliography, style, false).html;
}

RenderResult markdown_to_html_with_svg_blocks(std::string_view text, RenderTarget target,
                                              const citations::Bibliography* bibliography,
                                              std::optional<citations::CslStyle> style) {
  return render_markdown(text, target, bibliography, style, true);
}

}  // namespace wren::markdown_pipeline
