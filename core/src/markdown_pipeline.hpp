// The one path from a note's Markdown text to sanitised HTML: the preview, the HTML export and
// publishing all render through here and differ only in their target.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "citations/render.hpp"
#include "svg_block.hpp"

namespace wren::markdown_pipeline {

// Wire values: Preview = 0, Export = 1, Publish = 2. Export and Publish render identically.
enum class RenderTarget : uint8_t { Preview = 0, Export = 1, Publish = 2 };

struct SvgBlock {
  std::string placeholder;  // "wren-svg-" + nonce + "-" + index among the valid blocks
  svg_block::ValidSvg svg;

  bool operator==(const SvgBlock&) const = default;
};

struct RenderResult {
  std::string html;
  std::vector<SvgBlock> svg_blocks;
};

// Citation markers are rendered only when a style is given; callers give one exactly when a
// bibliography is loaded. Without a style the markers stay literal text.
RenderResult render_markdown(std::string_view text, RenderTarget target, const citations::Bibliography* bibliography,
                             std::optional<citations::CslStyle> style, bool collect_svg_blocks);

// Every valid SVG block comes back as its picture element.
std::string markdown_to_html(std::string_view text, RenderTarget target,
                             const citations::Bibliography* bibliography = nullptr,
                             std::optional<citations::CslStyle> style = std::nullopt);

// Every valid SVG block comes back as the paragraph "<p>" + placeholder + "</p>", for the caller
// to replace with its own markup.
RenderResult markdown_to_html_with_svg_blocks(std::string_view text, RenderTarget target,
                                              const citations::Bibliography* bibliography = nullptr,
                                              std::optional<citations::CslStyle> style = std::nullopt);

// 32 lower-case hex digits from 16 bytes of the system random source.
std::string new_nonce();

}  // namespace wren::markdown_pipeline
