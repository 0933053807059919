// Draws one frame of the knowledge graph with cairo and Pango, in graph coordinates through the
// canvas's zoom and pan: links, nodes (the open note, existing notes, notes not written yet with
// their dashed ring), the title chips placed to cover each other least, and the focus ring, which
// keeps its 2-point width and 4-point gap at every zoom.
#pragma once

#include <cairomm/cairomm.h>
#include <pangomm.h>

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

#include "graph/graph_panel_model.hpp"
#include "graph/label_placement.hpp"
#include "graph/line_raster.hpp"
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

  using NodeTable = std::unordered_map<std::string_view, const VisualNode*>;

  // Paints the whole canvas (`model`'s viewport size) onto `cr`.
  void paint(const Cairo::RefPtr<Cairo::Context>& cr, const GraphPanelModel& model, const GraphPalette& palette);

 private:
  struct Chip {
    std::string title;
    bool isCurrent = false;
    Glib::RefPtr<Pango::Layout> layout;
    Size size;
    // The chip drawn at `spriteScale` device pixels per graph point, in `spritePalette`.
    Cairo::RefPtr<Cairo::ImageSurface> sprite;
    double spriteScale = 0;
    GraphPalette spritePalette;
  };
  // The node's chip, laid out once for its title and kept while they stay the same.
  const Chip& chip(const VisualNode& node);
  void paintLinks(const Cairo::RefPtr<Cairo::Context>& cr, const GraphPanelModel& model, const NodeTable& table,
                  const GraphPalette& palette);
  void paintChips(const Cairo::RefPtr<Cairo::Context>& cr, const GraphPanelModel& model, const GraphPalette& palette,
                  double deviceScale);
  // The look of a node of `node`'s kind at the frame's scale, made once per scale and palette.
  const Cairo::RefPtr<Cairo::ImageSurface>& nodeSprite(const VisualNode& node, const GraphPalette& palette,
                                                       double deviceScale);
  // Lays `sprite` down with its corner (or centre) at the view point (x, y), on whole device pixels.
  static void laySprite(const Cairo::RefPtr<Cairo::Context>& cr, const Cairo::RefPtr<Cairo::ImageSurface>& sprite,
                        double x, double y, double deviceScale, bool centred);

  Glib::RefPtr<Pango::Context> pango_;
  std::unordered_map<std::string, Chip> chips_;
  LineLayer lineLayer_;
  Cairo::RefPtr<Cairo::ImageSurface> links_;
  std::map<int, Cairo::RefPtr<Cairo::ImageSurface>> nodeSprites_;
  double spriteScale_ = 0;
  GraphPalette spritePalette_;
};

}  // namespace wren::app
