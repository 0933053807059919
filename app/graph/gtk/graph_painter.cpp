#include "graph/gtk/graph_painter.hpp"

#include <pango/pangocairo.h>
#include <pangomm/init.h>

#include <algorithm>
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
// How far (view points) any node may move before the chips' sides are weighed again.
constexpr double kSideKeepingReach = 3;
// Frames the sides are kept, however far the nodes move (a sixth of a second at 60 frames).
constexpr int kSideKeepingFrames = 10;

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

// The whole device pixel nearest `v`, kept far inside int's range for any pan.
int devicePixel(double v) { return static_cast<int>(std::clamp(std::round(v), -1e9, 1e9)); }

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

namespace {

Cairo::RefPtr<Cairo::ImageSurface> imageSurface(int width, int height, double deviceScale) {
  auto surface = Cairo::ImageSurface::create(Cairo::Surface::Format::ARGB32, width, height);
  cairo_surface_set_device_scale(surface->cobj(), deviceScale, deviceScale);
  return surface;
}

// `colour` as cairo's image backend stores it.
uint32_t pixelOf(const Rgba& colour) {
  auto surface = Cairo::ImageSurface::create(Cairo::Surface::Format::ARGB32, 1, 1);
  auto cr = Cairo::Context::create(surface);
  cr->set_operator(Cairo::Context::Operator::SOURCE);
  setColour(cr, colour);
  cr->paint();
  surface->flush();
  return *reinterpret_cast<const uint32_t*>(surface->get_data());
}

// The pixels of `surface`, flushed so they may be written.
PixelImage pixelsOf(const Cairo::RefPtr<Cairo::ImageSurface>& surface) {
  surface->flush();
  return {reinterpret_cast<uint32_t*>(surface->get_data()), surface->get_width(), surface->get_height(),
          surface->get_stride() / 4};
}

// `cr`'s target, when a frame of `width` × `height` device pixels drawn in its pixels is what
// painting it through `cr` would leave: an ARGB32 image of just that size, drawn on whole, not
// through a group, a transformation, an offset or a clip.
Cairo::RefPtr<Cairo::ImageSurface> composableTarget(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) {
  cairo_t* context = cr->cobj();
  cairo_surface_t* target = cairo_get_target(context);
  if (cairo_get_group_target(context) != target || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32 ||
      cairo_image_surface_get_width(target) != width || cairo_image_surface_get_height(target) != height) {
    return {};
  }
  cairo_matrix_t matrix;
  cairo_get_matrix(context, &matrix);
  double offsetX = 0, offsetY = 0;
  cairo_surface_get_device_offset(target, &offsetX, &offsetY);
  if (matrix.xx != 1 || matrix.yx != 0 || matrix.xy != 0 || matrix.yy != 1 || matrix.x0 != 0 || matrix.y0 != 0 ||
      offsetX != 0 || offsetY != 0) {
    return {};
  }
  // The clip, in device pixels, must leave the whole image drawable.
  double left = 0, top = 0, right = 0, bottom = 0;
  cairo_clip_extents(context, &left, &top, &right, &bottom);
  double scaleX = 1, scaleY = 1;
  cairo_surface_get_device_scale(target, &scaleX, &scaleY);
  cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(context);
  const bool whole = clip->status == CAIRO_STATUS_SUCCESS && clip->num_rectangles == 1 && left * scaleX <= 0 &&
                     top * scaleY <= 0 && right * scaleX >= width && bottom * scaleY >= height;
  cairo_rectangle_list_destroy(clip);
  if (!whole) return {};
  return Cairo::RefPtr<Cairo::ImageSurface>(new Cairo::ImageSurface(cairo_surface_reference(target), true));
}

Sprite spriteOf(const Cairo::RefPtr<Cairo::ImageSurface>& surface) {
  surface->flush();
  const auto* pixels = reinterpret_cast<const uint32_t*>(surface->get_data());
  const int width = surface->get_width(), height = surface->get_height(), stride = surface->get_stride() / 4;
  return {pixels, width, height, stride, opaqueRuns(pixels, width, height, stride)};
}

}  // namespace

GraphPainter::Chip& GraphPainter::chip(const VisualNode& node) {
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
  chip.image = {};  // its text or weight changed
  return chip;
}

void GraphPainter::paint(const Cairo::RefPtr<Cairo::Context>& cr, const GraphPanelModel& model,
                         const GraphPalette& palette) {
  const GraphViewport& view = model.viewport();
  double deviceScale = 1, unused = 1;
  cairo_surface_get_device_scale(cr->get_target()->cobj(), &deviceScale, &unused);
  // Nodes and chips are drawn once into small images at the frame's scale and then laid down,
  // in view points: laying down an image costs far less than filling and stroking a path.
  const double scale = view.zoom * deviceScale;
  if (scale != imageScale_ || !(palette == imagePalette_)) {
    nodeImages_ = {};
    chipBackgrounds_.clear();
    shape_.chipSprites.clear();
    imageScale_ = scale;
    imagePalette_ = palette;
    backgroundPixel_ = pixelOf(palette.background);
  }
  cr->save();
  // As many pixels as the target has per point, so the graph stays sharp on a scaled display.
  const int width = static_cast<int>(std::ceil(view.width * deviceScale));
  const int height = static_cast<int>(std::ceil(view.height * deviceScale));
  if (width > 0 && height > 0) {
    Shape& shape = shapeOf(model);
    // An opaque frame replaces what it is laid on, so where the target's own pixels are the
    // canvas it is composed in them; anywhere else it is composed aside and laid on in one piece.
    const bool opaque = palette.background.alpha >= 1;
    const auto target = opaque ? composableTarget(cr, width, height) : Cairo::RefPtr<Cairo::ImageSurface>();
    const PixelImage frame = target ? pixelsOf(target) : beginFrame(width, height, deviceScale);
    // Topmost first, so what they hide is known before anything under them is drawn.
    layChipsAndNodes(model, shape, palette, frame, deviceScale);
    composeFrame(frame, model, shape, palette, deviceScale);
    if (target) {
      target->mark_dirty();
      frame_.reset();  // not needed while the canvas takes the frame itself
    } else {
      frame_->mark_dirty();
      if (opaque) cr->set_operator(Cairo::Context::Operator::SOURCE);
      cr->set_source(frame_, 0, 0);
      cr->paint();
    }
    cr->set_operator(Cairo::Context::Operator::OVER);

    if (model.canvasFocused() && model.focusedNodeId()) {
      if (auto focused = shape.indexOf.find(*model.focusedNodeId()); focused != shape.indexOf.end()) {
        // In view points: 4 outside the node and 2 wide at every zoom.
        const VisualNode& n = model.nodes()[focused->second];
        const Point at = view.screenPoint({n.x, n.y});
        cr->begin_new_path();
        circle(cr, at.x, at.y, nodeRadius(n) * view.zoom + kFocusGap);
        setColour(cr, palette.accent);
        cr->set_line_width(kFocusWidth);
        cr->stroke();
      }
    }
  } else {
    setColour(cr, palette.background);
    cr->paint();
  }
  cr->restore();
}

PixelImage GraphPainter::beginFrame(int width, int height, double deviceScale) {
  if (!frame_ || frame_->get_width() != width || frame_->get_height() != height) {
    frame_ = imageSurface(width, height, deviceScale);
  }
  cairo_surface_set_device_scale(frame_->cobj(), deviceScale, deviceScale);
  return pixelsOf(frame_);
}

void GraphPainter::clearOpenPixels(const PixelImage& frame, int firstRow, int endRow) {
  // What the chips and nodes cover they replace whole, so only the rest needs the background.
  std::vector<PixelRun>& open = openRuns_;
  for (int y = firstRow; y < endRow; ++y) {
    open.clear();
    stack_.cover().appendVisible(y, 0, frame.width, open);
    uint32_t* row = frame.pixels + static_cast<size_t>(y) * frame.stride;
    for (const PixelRun& run : open) std::fill(row + run.begin, row + run.end, backgroundPixel_);
  }
}

GraphPainter::Shape& GraphPainter::shapeOf(const GraphPanelModel& model) {
  if (shape_.revision == model.shapeRevision()) return shape_;
  const auto& nodes = model.nodes();
  dropChipsOfGoneNodes(nodes);
  Shape shape;
  shape.revision = model.shapeRevision();
  shape.indexOf.reserve(nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) shape.indexOf[nodes[i].id] = i;
  for (const auto& edge : model.edges()) {
    const auto source = shape.indexOf.find(edge.source), target = shape.indexOf.find(edge.target);
    if (source != shape.indexOf.end() && target != shape.indexOf.end()) shape.links.emplace_back(source->second, target->second);
  }
  for (const auto& n : nodes) {
    Chip& c = chip(n);
    shape.chips.push_back(&c);
    shape.chipSizes.push_back(c.size);
  }
  shape.chipOrder = labelPlacementOrder(labelRequests(nodes, model.edges(), [&](const VisualNode& n) {
    return std::optional(shape.chipSizes[static_cast<size_t>(&n - nodes.data())]);
  }));
  shape_ = std::move(shape);
  return shape_;
}

void GraphPainter::layChipsAndNodes(const GraphPanelModel& model, Shape& shape, const GraphPalette& palette,
                                    const PixelImage& frame, double deviceScale) {
  const auto& nodes = model.nodes();
  const GraphViewport& view = model.viewport();
  stack_.reset(frame.width, frame.height);
  // Only where the nodes are changes from frame to frame: the order is the shape's.
  std::vector<LabelRequest> requests;
  requests.reserve(shape.chipOrder.size());
  for (size_t i : shape.chipOrder) {
    const VisualNode& n = nodes[i];
    requests.push_back({{}, {}, n.x, n.y, nodeRadius(n), shape.chipSizes[i], n.isCurrent, 0});
  }
  const auto placed = placeChips(model, shape, requests);
  if (shape.chipSprites.empty()) {
    // Drawn first and then copied one after another, so that their runs, read for every chip
    // laid, lie in order in memory rather than among the drawing's own allocations.
    for (size_t i : shape.chipOrder) chipSprite(*shape.chips[i], palette, deviceScale);
    shape.chipSprites.reserve(shape.chipOrder.size());
    for (size_t i : shape.chipOrder) shape.chipSprites.push_back(chipSprite(*shape.chips[i], palette, deviceScale));
  }
  // The first placed lies on top: the open note's chip and the best-linked ones.
  for (size_t k = 0; k < placed.size(); ++k) {
    const Point at = view.screenPoint({placed[k].rect.x, placed[k].rect.y});
    stack_.push(shape.chipSprites[k], devicePixel(at.x * deviceScale), devicePixel(at.y * deviceScale));
  }
  // Under every chip, a later node over an earlier one.
  for (auto n = nodes.rbegin(); n != nodes.rend(); ++n) {
    const Sprite& sprite = nodeSprite(*n, palette, deviceScale);
    const Point at = view.screenPoint({n->x, n->y});
    const double x = at.x - sprite.width / deviceScale / 2, y = at.y - sprite.height / deviceScale / 2;
    stack_.push(sprite, devicePixel(x * deviceScale), devicePixel(y * deviceScale));
  }
}

std::vector<PlacedLabel> GraphPainter::placeChips(const GraphPanelModel& model, const Shape& shape,
                                                 std::vector<LabelRequest>& requests) {
  const GraphViewport& view = model.viewport();
  // While the layout moves, each chip keeps the side it was given, following its node, until
  // some node has moved further than the reach from where the sides were weighed, and for a few
  // frames at least; a resting graph is always weighed afresh, so the picture it settles on is
  // the one full placement draws.
  const bool keep = model.wantsFrames() && sides_.revision == shape.revision && sides_.zoom == view.zoom &&
                    sides_.width == view.width && sides_.height == view.height &&
                    sides_.nodes.size() == requests.size() &&
                    (sides_.framesKept < kSideKeepingFrames || !movedBeyond(requests, kSideKeepingReach / view.zoom));
  if (keep) {
    ++sides_.framesKept;
    return keepLabelSides(requests, sides_.above, view.width, view.height);
  }
  sides_.framesKept = 0;
  sides_.nodes.clear();
  for (const auto& r : requests) sides_.nodes.push_back({r.nodeX, r.nodeY});
  auto placed = placeOrderedLabels(std::move(requests), view.width, view.height);
  sides_.above.clear();
  for (const auto& p : placed) sides_.above.push_back(p.isAbove);
  sides_.revision = shape.revision;
  sides_.zoom = view.zoom;
  sides_.width = view.width;
  sides_.height = view.height;
  return placed;
}

bool GraphPainter::movedBeyond(const std::vector<LabelRequest>& requests, double reach) const {
  for (size_t i = 0; i < requests.size(); ++i) {
    if (std::abs(requests[i].nodeX - sides_.nodes[i].x) > reach || std::abs(requests[i].nodeY - sides_.nodes[i].y) > reach) {
      return true;
    }
  }
  return false;
}

const Sprite& GraphPainter::nodeSprite(const VisualNode& n, const GraphPalette& palette, double deviceScale) {
  const int kind = (n.isCurrent ? 1 : 0) | (n.exists ? 2 : 0);
  Image& image = nodeImages_[kind];
  if (image.surface) return image.sprite;
  // The node's circle, its white rim and, for a note not written yet, the dashed ring, centred.
  const double r = nodeRadius(n), extent = 2 * (r + 3);
  const int pixels = static_cast<int>(std::ceil(extent * imageScale_));
  image.surface = imageSurface(pixels, pixels, deviceScale);
  auto cr = Cairo::Context::create(image.surface);
  const double zoom = imageScale_ / deviceScale;
  cr->scale(zoom, zoom);
  const double c = pixels / imageScale_ / 2;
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
  image.sprite = spriteOf(image.surface);
  return image.sprite;
}

const Cairo::RefPtr<Cairo::ImageSurface>& GraphPainter::chipBackground(Size size, const GraphPalette& palette,
                                                                      double deviceScale) {
  auto& surface = chipBackgrounds_[{size.width, size.height}];
  if (surface) return surface;
  const int w = static_cast<int>(std::ceil(size.width * imageScale_));
  const int h = static_cast<int>(std::ceil(size.height * imageScale_));
  surface = imageSurface(std::max(w, 1), std::max(h, 1), deviceScale);
  auto cr = Cairo::Context::create(surface);
  const double zoom = imageScale_ / deviceScale;
  cr->scale(zoom, zoom);
  roundedRect(cr, {0, 0, size.width, size.height}, kChipCorner);
  setColour(cr, palette.chip);
  cr->fill();
  surface->flush();
  return surface;
}

const Sprite& GraphPainter::chipSprite(Chip& c, const GraphPalette& palette, double deviceScale) {
  if (c.image.surface && c.imageScale == imageScale_ && c.imagePalette == palette) return c.image.sprite;
  // The background is copied from the one filled for the chip's size: thousands of chips share
  // a few sizes, and filling a path costs far more than copying its pixels.
  const auto& background = chipBackground(c.size, palette, deviceScale);
  const int w = background->get_width(), h = background->get_height();
  c.image.surface = imageSurface(w, h, deviceScale);
  c.image.surface->flush();
  for (int y = 0; y < h; ++y) {
    std::copy_n(background->get_data() + static_cast<ptrdiff_t>(y) * background->get_stride(), 4 * w,
                c.image.surface->get_data() + static_cast<ptrdiff_t>(y) * c.image.surface->get_stride());
  }
  c.image.surface->mark_dirty();
  auto cr = Cairo::Context::create(c.image.surface);
  const double zoom = imageScale_ / deviceScale;
  cr->scale(zoom, zoom);
  setColour(cr, c.isCurrent ? palette.accent : palette.textSecondary);
  cr->move_to(kChipPadX, kChipPadY);
  c.layout->show_in_cairo_context(cr);
  c.image.sprite = spriteOf(c.image.surface);
  c.imageScale = imageScale_;
  c.imagePalette = palette;
  return c.image.sprite;
}

void GraphPainter::composeFrame(const PixelImage& frame, const GraphPanelModel& model, const Shape& shape,
                                const GraphPalette& palette, double deviceScale) {
  // The background, then the links through the canvas's own line layer, straight onto the frame
  // except where a chip or a node will hide them, then the chips and nodes.
  const GraphViewport& view = model.viewport();
  const auto& nodes = model.nodes();
  lineLayer_.reset(frame.width, frame.height);
  const Rgba& c = palette.textSecondary;
  for (const auto& [source, target] : shape.links) {
    const Point from = view.screenPoint({nodes[source].x, nodes[source].y});
    const Point to = view.screenPoint({nodes[target].x, nodes[target].y});
    lineLayer_.addLine(from.x * deviceScale, from.y * deviceScale, to.x * deviceScale, to.y * deviceScale,
                       2 * view.zoom * deviceScale, c.alpha * 0.6);
  }
  // Band by band, the background goes under the links and the chips and nodes over them, so
  // each band's pixels are written while they are in the cache.
  lineLayer_.drawOnto(
      frame, c.red, c.green, c.blue, &stack_.cover(),
      [&](int firstRow, int endRow) { clearOpenPixels(frame, firstRow, endRow); },
      [&](int firstRow, int endRow) { stack_.drawRowsOnto(frame, firstRow, endRow); });
}

void GraphPainter::dropChipsOfGoneNodes(const std::vector<VisualNode>& nodes) {
  // Chips of nodes that left the graph are dropped once they outnumber the graph.
  if (chips_.size() <= 2 * nodes.size() + 64) return;
  std::unordered_map<std::string, Chip> kept;
  for (const auto& n : nodes) {
    if (auto found = chips_.find(n.id); found != chips_.end()) kept.insert(std::move(*found));
  }
  chips_ = std::move(kept);
}

}  // namespace wren::app
