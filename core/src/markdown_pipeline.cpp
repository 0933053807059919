#include "markdown_pipeline.hpp"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>
#include <openssl/rand.h>

#include <cstdlib>
#include <memory>
#include <mutex>

#include "error.hpp"
#include "front_matter.hpp"
#include "graph.hpp"
#include "html_sanitize.hpp"
#include "markdown_bounds.hpp"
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

// Replaces each valid fenced SVG block by its placeholder paragraph; an invalid one stays code,
// under Preview after a note that says why.
std::vector<SvgBlock> intercept_svg_blocks(cmark_node* document, RenderTarget target) {
  std::vector<cmark_node*> fences;
  cmark_iter* iter = cmark_iter_new(document);
  for (auto ev = cmark_iter_next(iter); ev != CMARK_EVENT_DONE; ev = cmark_iter_next(iter)) {
    cmark_node* node = cmark_iter_get_node(iter);
    if (ev == CMARK_EVENT_ENTER && is_svg_fence(node)) fences.push_back(node);
  }
  cmark_iter_free(iter);

  std::vector<SvgBlock> blocks;
  std::string nonce;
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
  return blocks;
}

// Markers are rendered against the bibliography only when a style is given; without one they
// stay literal text and there is no bibliography block.
citations::render::RenderedCitations cite(std::string_view body, const citations::Bibliography* bibliography,
                                          std::optional<citations::CslStyle> style) {
  if (!style || bibliography == nullptr) return {std::string(body), {}};
  return citations::render::render_citations(body, *bibliography, *style);
}

// Puts each block's picture in place of its placeholder paragraph, in one pass over the HTML.
std::string inline_pictures(const std::string& html, const std::vector<SvgBlock>& blocks) {
  if (blocks.empty()) return html;
  // Every placeholder of a call is this prefix followed by the block's index.
  const std::string& first = blocks.front().placeholder;
  const std::string prefix = "<p>" + first.substr(0, first.rfind('-') + 1);
  std::vector<std::string> pictures;
  for (const auto& block : blocks) pictures.push_back(svg_block::img_tag(block.svg.data_url(), block.svg.alt()));

  std::string out;
  out.reserve(html.size() + blocks.size() * 256);
  std::size_t from = 0;
  for (std::size_t at = html.find(prefix); at != std::string::npos; at = html.find(prefix, at + 1)) {
    std::size_t digits_end = at + prefix.size();
    while (digits_end < html.size() && html[digits_end] >= '0' && html[digits_end] <= '9') ++digits_end;
    const std::string_view digits(html.data() + at + prefix.size(), digits_end - at - prefix.size());
    if (digits.empty() || (digits.size() > 1 && digits[0] == '0') || digits.size() > 9 ||
        html.compare(digits_end, 4, "</p>") != 0) {
      continue;
    }
    const std::size_t index = std::stoul(std::string(digits));
    if (index >= pictures.size()) continue;
    out.append(html, from, at - from);
    out += pictures[index];
    from = digits_end + 4;
  }
  out.append(html, from);
  return out;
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
                                               std::optional<citations::CslStyle> style, bool collect_svg_blocks) {
  // 1. Front matter is metadata, not content.
  const std::string_view body = front_matter::split_front_matter(text).body;

  // 2. Citations.
  auto [cited, bibliography_html] = cite(body, bibliography, style);

  // 3. Wiki links become ordinary Markdown links.
  const std::string linked = graph::rewrite_wiki_links(cited);

  // 4. Math delimiters become raw math elements.
  const std::string with_math = math_preprocess::preprocess_math(linked);

  // 5, 6. Parse, within the bounds on table padding and nesting, then take fenced SVG blocks
  // out of the tree.
  const std::string bounded = markdown_bounds::escape_padded_tables(with_math);
  Parsed parsed = parse(bounded);
  markdown_bounds::flatten_deep_blocks(parsed.document.get(), bounded);
  RenderResult result;
  result.svg_blocks = intercept_svg_blocks(parsed.document.get(), target);

  // 7, 8. HTML with the bibliography block straight after it, sanitised. Most notes are written
  // from the tree with the policy directly; raw HTML that needs a real HTML5 parse to be
  // understood sends the note through cmark's renderer and the sanitiser.
  const auto strictness =
      target == RenderTarget::Preview ? html_sanitize::Strictness::Preview : html_sanitize::Strictness::Strict;
  std::optional<std::string> from_tree;
  // The HTML parser repairs broken UTF-8 its own way; such a note takes the full parse.
  const bool valid_text = path_util::is_valid_utf8(bounded) && path_util::is_valid_utf8(bibliography_html);
  if (path != SanitisePath::FullParse && valid_text) {
    from_tree = markdown_tree_html::render(parsed.document.get(), bibliography_html, strictness);
  }
  if (!from_tree && path == SanitisePath::TreeOnly) return std::nullopt;
  if (from_tree) {
    result.html = std::move(*from_tree);
  } else {
    std::string html = render_html(parsed);
    parsed = Parsed{};
    html += bibliography_html;
    result.html = html_sanitize::sanitize(html, strictness);
  }

  // 9. Pictures go in after sanitising, so their data URLs never meet the scheme allow-list.
  if (!collect_svg_blocks) {
    result.html = inline_pictures(result.html, result.svg_blocks);
    result.svg_blocks.clear();
  }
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
