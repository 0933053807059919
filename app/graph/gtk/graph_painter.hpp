// Draws one frame of the knowledge graph with cairo and Pango, in graph coordinates through the
// canvas's zoom and pan: links, nodes (the open note, existing notes, notes not written yet with
// their dashed ring), the title chips placed to cover each other least, and the focus ring, which
// keeps its 2-point width and 4-point gap at every zoom.
#pragma once

#include <cairomm/cairomm.h>
#include <pangomm.h>

#include <string>
#include <string_view>
#include <unordered_map>

#include "graph/graph_panel_model.hpp"
#include "graph/label_placement.hpp"
#include "support/hex_colour.hpp"

namespace wren::app {

struct GraphPalette {
  Rgba background;     // bgTertiary
  Rgba accent;         // the open note, its chip's text and the focus ring
  Rgba textSecondary;  // links, notes and their chips' text
  Rgba error;          // notes not written yet
  Rgba chip;           // bgPrimary: behind every chip's text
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
  };
  // The node's chip, laid out once for its title and kept while they stay the same.
  const Chip& chip(const VisualNode& node);
  void paintLinks(const Cairo::RefPtr<Cairo::Context>& cr, const GraphPanelModel& model, const NodeTable& table,
                  const GraphPalette& palette);
  void paintChips(const Cairo::RefPtr<Cairo::Context>& cr, const GraphPanelModel& model, const GraphPalette& palette);

  Glib::RefPtr<Pango::Context> pango_;
  std::unordered_map<std::string, Chip> chips_;
  Cairo::RefPtr<Cairo::ImageSurface> links_;
};

}  // namespace wren::app
