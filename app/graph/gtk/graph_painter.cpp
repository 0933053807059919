#include "graph/gtk/graph_painter.hpp"

#include <pango/pangocairo.h>
#include <pangomm/init.h>

#include <cmath>
#include <string_view>
#include <unordered_map>

#include "graph/label_placement.hpp"
#include "graph/line_raster.hpp"

namespace wren::app {

namespace {

constexpr double kChipTextCap = 160;
constexpr double kChipPadX = 6;
constexpr double kChipPadY = 4;
constexpr double kChipCorner = 6;
constexpr double kChipFontPx = 11;
constexpr double kFocusGap = 4;
constexpr double kFocusWidth = 2;

void setColour(const Cairo::RefPtr<Cairo::Context>& cr, const Rgba& c, double opacity = 1.0) {
  cr->set_source_rgba(c.red, c.green, c.blue, c.alpha * opacity);
}

void circle(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double r) {
  cr->begin_new_sub_path();
  cr->arc(x, y, r, 0, 2 * M_PI);
}

void roundedRect(const Cairo::RefPtr<Cairo::Context>& cr, const Rect& r, double radius) {
  const double right = r.x + r.width, bottom = r.y + r.height;
  cr->begin_new_sub_path();
  cr->arc(right - radius, r.y + radius, radius, -M_PI / 2, 0);
  cr->arc(right - radius, bottom - radius, radius, 0, M_PI / 2);
  cr->arc(r.x + radius, bottom - radius, radius, M_PI / 2, M_PI);
  cr->arc(r.x + radius, r.y + radius, radius, M_PI, 3 * M_PI / 2);
  cr->close_path();
}

// Later nodes of one id win, as links and the focus ring must find them.
GraphPainter::NodeTable nodeTable(const std::vector<VisualNode>& nodes) {
  GraphPainter::NodeTable table;
  table.reserve(nodes.size());
  for (const auto& n : nodes) table[n.id] = &n;
  return table;
}

}  // namespace

GraphPalette graphPalette(const wrenfold_core::ThemeTokens& t) {
  return {colorFromHex(t.bgTertiary), colorFromHex(t.accent), colorFromHex(t.textSecondary),
          colorFromHex(t.error), colorFromHex(t.bgPrimary)};
}

namespace {

// Chips are laid out on a context of their own, so the painter needs no widget (a bench or a
// test paints onto an image); pangomm must know its types before it wraps one.
Glib::RefPtr<Pango::Context> chipContext() {
  Pango::init();
  return Glib::wrap(pango_font_map_create_context(pango_cairo_font_map_get_default()));
}

}  // namespace

GraphPainter::GraphPainter() : pango_(chipContext()) {}

const GraphPainter::Chip& GraphPainter::chip(const VisualNode& node) {
  Chip& chip = chips_[node.id];
  if (chip.layout && chip.title == node.title && chip.isCurrent == node.isCurrent) return chip;
  chip.title = node.title;
  chip.isCurrent = node.isCurrent;
  chip.layout = Pango::Layout::create(pango_);
  Pango::FontDescription font;
  font.set_family("Sans");
  font.set_absolute_size(kChipFontPx * PANGO_SCALE);
  font.set_weight(node.isCurrent ? Pango::Weight::BOLD : Pango::Weight::MEDIUM);
  chip.layout->set_font_description(font);
  chip.layout->set_single_paragraph_mode(true);
  chip.layout->set_width(static_cast<int>(kChipTextCap * PANGO_SCALE));
  chip.layout->set_ellipsize(Pango::EllipsizeMode::END);
  chip.layout->set_text(node.title);
  int width = 0, height = 0;
  chip.layout->get_pixel_size(width, height);
  chip.size = {std::min<double>(width, kChipTextCap) + 2 * kChipPadX, height + 2 * kChipPadY};
  return chip;
}

void GraphPainter::paint(const Cairo::RefPtr<Cairo::Context>& cr, const GraphPanelModel& model,
                         const GraphPalette& palette) {
  const GraphViewport& view = model.viewport();
  cr->save();
  setColour(cr, palette.background);
  cr->paint();
  double deviceScale = 1, unused = 1;
  cairo_surface_get_device_scale(cr->get_target()->cobj(), &deviceScale, &unused);
  // Nodes and chips are drawn once into small images at the frame's scale and then laid down,
  // in view points: laying down an image costs cairo far less than filling and stroking a path.
  const double scale = view.zoom * deviceScale;
  if (scale != spriteScale_ || !(palette == spritePalette_)) {
    nodeSprites_.clear();
    spriteScale_ = scale;
    spritePalette_ = palette;
  }

  const auto& nodes = model.nodes();
  const auto table = nodeTable(nodes);
  paintLinks(cr, model, table, palette);
  for (const auto& n : nodes) {
    const Point at = view.screenPoint({n.x, n.y});
    laySprite(cr, nodeSprite(n, palette, deviceScale), at.x, at.y, deviceScale, true);
  }
  paintChips(cr, model, palette, deviceScale);

  if (model.canvasFocused() && model.focusedNodeId()) {
    if (auto focused = table.find(*model.focusedNodeId()); focused != table.end()) {
      // In view points: 4 outside the node and 2 wide at every zoom.
      const VisualNode& n = *focused->second;
      const Point at = view.screenPoint({n.x, n.y});
      cr->begin_new_path();
      circle(cr, at.x, at.y, nodeRadius(n) * view.zoom + kFocusGap);
      setColour(cr, palette.accent);
      cr->set_line_width(kFocusWidth);
      cr->stroke();
    }
  }
  cr->restore();
}

const Cairo::RefPtr<Cairo::ImageSurface>& GraphPainter::nodeSprite(const VisualNode& n, const GraphPalette& palette,
                                                                   double deviceScale) {
  const int kind = (n.isCurrent ? 1 : 0) | (n.exists ? 2 : 0);
  auto& sprite = nodeSprites_[kind];
  if (sprite) return sprite;
  // The node's circle, its white rim and, for a note not written yet, the dashed ring, centred.
  const double r = nodeRadius(n), extent = 2 * (r + 3);
  const int pixels = static_cast<int>(std::ceil(extent * spriteScale_));
  sprite = Cairo::ImageSurface::create(Cairo::Surface::Format::ARGB32, pixels, pixels);
  cairo_surface_set_device_scale(sprite->cobj(), deviceScale, deviceScale);
  auto cr = Cairo::Context::create(sprite);
  const double zoom = spriteScale_ / deviceScale;
  cr->scale(zoom, zoom);
  const double c = pixels / spriteScale_ / 2;
  circle(cr, c, c, r);
  if (n.isCurrent) {
    setColour(cr, palette.accent);
  } else if (n.exists) {
    setColour(cr, palette.textSecondary, 0.6);
  } else {
    setColour(cr, palette.error, 0.8);
  }
  cr->fill_preserve();
  cr->set_source_rgba(1, 1, 1, 0.75);
  cr->set_line_width(1);
  cr->stroke();
  if (!n.exists) {
    circle(cr, c, c, r + 2);
    cr->set_line_cap(Cairo::Context::LineCap::ROUND);
    cr->set_line_join(Cairo::Context::LineJoin::MITER);
    cr->set_miter_limit(10);
    cr->set_dash(std::vector<double>{2, 2}, 0);
    setColour(cr, palette.error, 0.4);
    cr->stroke();
  }
  sprite->flush();
  return sprite;
}

void GraphPainter::laySprite(const Cairo::RefPtr<Cairo::Context>& cr, const Cairo::RefPtr<Cairo::ImageSurface>& sprite,
                             double x, double y, double deviceScale, bool centred) {
  const double width = sprite->get_width() / deviceScale, height = sprite->get_height() / deviceScale;
  if (centred) {
    x -= width / 2;
    y -= height / 2;
  }
  // On whole device pixels, so the image is copied rather than resampled.
  x = std::round(x * deviceScale) / deviceScale;
  y = std::round(y * deviceScale) / deviceScale;
  cr->set_source(sprite, x, y);
  cr->rectangle(x, y, width, height);
  cr->fill();
}

void GraphPainter::paintLinks(const Cairo::RefPtr<Cairo::Context>& cr, const GraphPanelModel& model,
                              const NodeTable& table, const GraphPalette& palette) {
  // Links go through the canvas's own line layer into an image of the canvas, laid over it at once.
  const GraphViewport& view = model.viewport();
  // As many pixels as the target has per point, so links stay sharp on a scaled display.
  double scale = 1, scaleY = 1;
  cairo_surface_get_device_scale(cr->get_target()->cobj(), &scale, &scaleY);
  const int width = static_cast<int>(std::ceil(view.width * scale)), height = static_cast<int>(std::ceil(view.height * scale));
  if (width <= 0 || height <= 0) return;
  if (!links_ || links_->get_width() != width || links_->get_height() != height) {
    links_ = Cairo::ImageSurface::create(Cairo::Surface::Format::ARGB32, width, height);
    cairo_surface_set_device_scale(links_->cobj(), scale, scale);
  }
  lineLayer_.reset(width, height);
  const Rgba& c = palette.textSecondary;
  for (const auto& edge : model.edges()) {
    const auto source = table.find(edge.source), target = table.find(edge.target);
    if (source == table.end() || target == table.end()) continue;
    const Point from = view.screenPoint({source->second->x, source->second->y});
    const Point to = view.screenPoint({target->second->x, target->second->y});
    lineLayer_.addLine(from.x * scale, from.y * scale, to.x * scale, to.y * scale, 2 * view.zoom * scale, c.alpha * 0.6);
  }
  links_->flush();
  lineLayer_.writeTo({reinterpret_cast<uint32_t*>(links_->get_data()), width, height, links_->get_stride() / 4}, c.red,
                     c.green, c.blue);
  links_->mark_dirty();
  cr->set_source(links_, 0, 0);
  cr->paint();
}

void GraphPainter::paintChips(const Cairo::RefPtr<Cairo::Context>& cr, const GraphPanelModel& model,
                              const GraphPalette& palette, double deviceScale) {
  const auto& nodes = model.nodes();
  const GraphViewport& view = model.viewport();
  const auto requests = labelRequests(nodes, model.edges(), [this](const VisualNode& n) {
    return std::optional<Size>(chip(n).size);
  });
  const auto placed = placeLabels(requests, view.width, view.height);
  // Last placed first: the open note's chip and the best-linked ones end on top.
  for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
    Chip& c = chips_.at(it->id);
    if (!c.sprite || c.spriteScale != spriteScale_ || !(c.spritePalette == palette)) {
      const int w = static_cast<int>(std::ceil(c.size.width * spriteScale_));
      const int h = static_cast<int>(std::ceil(c.size.height * spriteScale_));
      c.sprite = Cairo::ImageSurface::create(Cairo::Surface::Format::ARGB32, std::max(w, 1), std::max(h, 1));
      cairo_surface_set_device_scale(c.sprite->cobj(), deviceScale, deviceScale);
      auto chipCr = Cairo::Context::create(c.sprite);
      const double zoom = spriteScale_ / deviceScale;
      chipCr->scale(zoom, zoom);
      roundedRect(chipCr, {0, 0, c.size.width, c.size.height}, kChipCorner);
      setColour(chipCr, palette.chip);
      chipCr->fill();
      setColour(chipCr, c.isCurrent ? palette.accent : palette.textSecondary);
      chipCr->move_to(kChipPadX, kChipPadY);
      c.layout->show_in_cairo_context(chipCr);
      c.sprite->flush();
      c.spriteScale = spriteScale_;
      c.spritePalette = palette;
    }
    const Point at = view.screenPoint({it->rect.x, it->rect.y});
    laySprite(cr, c.sprite, at.x, at.y, deviceScale, false);
  }
  // Chips of nodes that left the graph are dropped once they outnumber the graph.
  if (chips_.size() > 2 * nodes.size() + 64) {
    std::unordered_map<std::string, Chip> kept;
    for (const auto& n : nodes) {
      if (auto found = chips_.find(n.id); found != chips_.end()) kept.insert(*found);
    }
    chips_ = std::move(kept);
  }
}

}  // namespace wren::app
