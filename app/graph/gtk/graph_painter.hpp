// Draws one frame of the knowledge graph with cairo and Pango, in graph coordinates through the
// canvas's zoom and pan: links, nodes (the open note, existing notes, notes not written yet with
// their dashed ring), the title chips placed to cover each other least, and the focus ring, which
// keeps its 2-point width and 4-point gap at every zoom.
#pragma once

#include <cairomm/cairomm.h>
#include <pangomm.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "graph/graph_panel_model.hpp"
#include "graph/label_placement.hpp"
#include "graph/line_raster.hpp"
#include "graph/sprite_stack.hpp"
#include "support/hex_color.hpp"

namespace wren::app {

struct GraphPalette {
  Rgba background;     // bgTertiary
  Rgba accent;         // the open note, its chip's text and the focus ring
  Rgba textSecondary;  // links, notes and their chips' text
  Rgba error;          // notes not written yet
  Rgba chip;           // bgPrimary: behind every chip's text
  friend bool operator==(const GraphPalette&, const GraphPalette&) = default;
};

GraphPalette graphPalette(const wrenfold_core::ThemeTokens& tokens);

class GraphPainter {
 public:
  GraphPainter();

  // Paints the whole canvas (`model`'s viewport size) onto `cr`.
  void paint(const Cairo::RefPtr<Cairo::Context>& cr, const GraphPanelModel& model, const GraphPalette& palette);

 private:
  // A drawn image and what the frame needs to lay it: its pixels with their opaque runs.
  struct Image {
    Cairo::RefPtr<Cairo::ImageSurface> surface;
    Sprite sprite;
  };
  struct Chip {
    std::string title;
    bool isCurrent = false;
    Glib::RefPtr<Pango::Layout> layout;
    Size size;
    // The chip drawn at `imageScale` device pixels per graph point, in `imagePalette`.
    Image image;
    double imageScale = 0;
    GraphPalette imagePalette;
  };
  // What a frame needs of the graph's shape (not of where its nodes are), worked out again only
  // when the model's shape revision changes.
  struct Shape {
    uint64_t revision = ~uint64_t{0};
    std::vector<size_t> chipOrder;                 // node indices, topmost chip first
    std::vector<Chip*> chips;                      // per node
    std::vector<Size> chipSizes;                   // per node, as its chip was measured for it
    // The chips' images at the frame's scale, in placement order, side by side so that laying
    // thousands of them reads memory in order; made again when the scale or palette changes.
    std::vector<Sprite> chipSprites;
    std::vector<std::pair<size_t, size_t>> links;  // node indices of the links' ends
    std::unordered_map<std::string, size_t> indexOf;  // later nodes of one id win
  };
  Shape& shapeOf(const GraphPanelModel& model);
  // The node's chip, laid out once for its title and kept while they stay the same.
  Chip& chip(const VisualNode& node);
  // The chip's image at the frame's scale in `palette`, drawn again when either changed.
  const Sprite& chipSprite(Chip& chip, const GraphPalette& palette, double deviceScale);
  // A chip's background of `size` at the frame's scale in `palette`, filled once per size.
  const Cairo::RefPtr<Cairo::ImageSurface>& chipBackground(Size size, const GraphPalette& palette, double deviceScale);
  // The look of a node of `node`'s kind at the frame's scale, made once per scale and palette.
  const Sprite& nodeSprite(const VisualNode& node, const GraphPalette& palette, double deviceScale);
  // The image the frame is composed in aside, `width` × `height` device pixels.
  PixelImage beginFrame(int width, int height, double deviceScale);
  // The background wherever the stack's chips and nodes leave the frame's rows [firstRow, endRow) open.
  void clearOpenPixels(const PixelImage& frame, int firstRow, int endRow);
  // The chips (topmost first) and then the nodes, onto the stack.
  void layChipsAndNodes(const GraphPanelModel& model, Shape& shape, const GraphPalette& palette,
                        const PixelImage& frame, double deviceScale);
  // Where the chips go this frame (`requests` in placement order; taken when weighed afresh).
  std::vector<PlacedLabel> placeChips(const GraphPanelModel& model, const Shape& shape,
                                      std::vector<LabelRequest>& requests);
  // Whether any node moved further than `reach` (graph points) on an axis since the sides were weighed.
  bool movedBeyond(const std::vector<LabelRequest>& requests, double reach) const;
  // The background, the links and the stack's chips and nodes, band by band onto `frame`.
  void composeFrame(const PixelImage& frame, const GraphPanelModel& model, const Shape& shape,
                    const GraphPalette& palette, double deviceScale);
  void dropChipsOfGoneNodes(const std::vector<VisualNode>& nodes);

  Glib::RefPtr<Pango::Context> pango_;
  std::unordered_map<std::string, Chip> chips_;
  Shape shape_;
  // The chips' sides as last weighed, for the shape, zoom and canvas size they were weighed on,
  // and where the nodes were then (placement order).
  struct Sides {
    uint64_t revision = ~uint64_t{0};
    double zoom = 0;
    double width = 0;
    double height = 0;
    std::vector<Point> nodes;
    std::vector<bool> above;
    int framesKept = 0;  // since they were weighed
  };
  Sides sides_;
  std::array<Image, 4> nodeImages_;  // by kind: current, existing
  std::map<std::pair<double, double>, Cairo::RefPtr<Cairo::ImageSurface>> chipBackgrounds_;  // by width, height
  double imageScale_ = 0;
  GraphPalette imagePalette_;
  uint32_t backgroundPixel_ = 0;  // imagePalette_'s background
  // Where the canvas's own pixels cannot take the frame, it is composed here, then laid onto
  // the canvas in one piece.
  Cairo::RefPtr<Cairo::ImageSurface> frame_;
  LineLayer lineLayer_;
  SpriteStack stack_;
  std::vector<PixelRun> openRuns_;  // a row's, while the background is laid
};

}  // namespace wren::app
