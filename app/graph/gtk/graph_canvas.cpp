/*
 * Carries GTK input and frames to the panel model and shows what it holds. Gestures and keys call
 * the model, whose changed signal returns through modelChanged to queue a redraw, refresh the
 * accessible text and start the frame callback if the layout is awake. A step emits changed too,
 * so tick itself asks for no drawing. A nonzero tickId_ means that a callback is installed, and
 * this keeps a second one from being added. The accessible buttons are relabelled when the shape
 * revision differs and moved at a slower pace than the frames.
 */
#include "graph/gtk/graph_canvas.hpp"

#include <cmath>
#include <string_view>
#include <unordered_map>

#include "graph/gtk/graph_key_map.hpp"
#include "graph/node_order.hpp"

namespace wren::app {

namespace {

constexpr double kScrollZoomStep = 1.1;
constexpr int kNodeButtonSize = 24;
// While nodes move, the accessible buttons follow at this pace rather than every frame.
constexpr int64_t kButtonFollowMicros = 500000;

void setAccessibleText(Gtk::Widget& widget, GtkAccessibleProperty property, const std::string& text) {
  gtk_accessible_update_property(GTK_ACCESSIBLE(widget.gobj()), property, text.c_str(), -1);
}

}  // namespace

GraphCanvas::GraphCanvas(GraphPanelModel& model, AppearanceModel& appearance,
                         std::function<void(double, double)> appeared)
    : model_(model), appearance_(appearance), appeared_(std::move(appeared)) {
  area_.set_name("rt.graph.canvas");
  area_.set_hexpand(true);
  area_.set_vexpand(true);
  area_.set_draw_func([this](const Cairo::RefPtr<Cairo::Context>& cr, int, int) { draw(cr); });
  area_.signal_resize().connect([this](int width, int height) { resized(width, height); });
  set_child(area_);

  // The buttons are for assistive technology only: never drawn, never under the pointer.
  nodeButtons_.set_can_target(false);
  nodeButtons_.set_opacity(0);
  add_overlay(nodeButtons_);
  announcer_.set_opacity(0);
  announcer_.set_can_target(false);
  announcer_.set_halign(Gtk::Align::START);
  announcer_.set_valign(Gtk::Align::START);
  add_overlay(announcer_);

  auto* icon = Gtk::make_managed<Gtk::Image>();
  icon->set_from_icon_name("network-workgroup-symbolic");
  icon->set_pixel_size(28);
  icon->set_opacity(0.6);
  icon->add_css_class("dim-label");
  auto* heading = Gtk::make_managed<Gtk::Label>("No Links Found");
  heading->add_css_class("heading");
  auto* hint = Gtk::make_managed<Gtk::Label>("Add [[wiki-links]] in your document to build a knowledge graph.");
  hint->add_css_class("caption");
  hint->add_css_class("dim-label");
  hint->set_justify(Gtk::Justification::CENTER);
  hint->set_wrap(true);
  hint->set_margin_start(12);
  hint->set_margin_end(12);
  for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{icon, heading, hint}) empty_.append(*w);
  empty_.set_name("rt.graph.empty");
  empty_.set_valign(Gtk::Align::CENTER);
  empty_.set_halign(Gtk::Align::FILL);
  add_overlay(empty_);

  area_.set_focusable(true);
  area_.set_focus_on_click(true);
  drag_->set_button(GDK_BUTTON_PRIMARY);
  drag_->signal_drag_begin().connect([this](double x, double y) {
    dragStart_ = {x, y};
    // An area without nodes is not focusable, so focus is asked for only when there are some.
    if (!model_.nodes().empty()) area_.grab_focus();
    // The press already counts as a drag of zero length, so a release without movement reaches
    // dragEnded as a click.
    model_.dragChanged(dragValue(0, 0));
  });
  drag_->signal_drag_update().connect([this](double dx, double dy) { model_.dragChanged(dragValue(dx, dy)); });
  drag_->signal_drag_end().connect([this](double dx, double dy) { model_.dragEnded(dragValue(dx, dy)); });
  area_.add_controller(drag_);
  pinch_->signal_scale_changed().connect([this](double scale) { model_.magnifyChanged(scale); });
  pinch_->signal_end().connect([this](Gdk::EventSequence*) { model_.magnifyEnded(); });
  area_.add_controller(pinch_);
  scroll_->set_flags(Gtk::EventControllerScroll::Flags::VERTICAL);
  scroll_->signal_scroll().connect(
      [this](double, double dy) {
        // Scrolling down gives a positive dy and zooms out. One step up multiplies the zoom by 1.1
        // and one step down divides by it, so equal steps cancel unless a zoom bound was reached.
        model_.zoomBy(std::pow(kScrollZoomStep, -dy));
        // Handled, so the scroll does not go on to a surrounding scroller.
        return true;
      },
      false);
  area_.add_controller(scroll_);
  keys_->signal_key_pressed().connect(
      [this](guint keyval, guint, Gdk::ModifierType state) { return keyPressed(keyval, state); }, false);
  area_.add_controller(keys_);
  focus_->signal_enter().connect([this] { model_.canvasFocusChanged(true); });
  focus_->signal_leave().connect([this] { model_.canvasFocusChanged(false); });
  area_.add_controller(focus_);

  connections_.push_back(model_.changed.connect([this] { modelChanged(); }));
  connections_.push_back(appearance_.changed.connect([this] { area_.queue_draw(); }));
  area_.signal_unmap().connect([this] { stopTicking(); });
  // wantsFrames may have been true all the while the area was hidden, with no signal to come, so
  // showing it has to restart the frames.
  area_.signal_map().connect([this] { keepTicking(); });
  // No signal has arrived yet, so this first call sets the empty state, the focusability and the
  // labels from the model as it stands.
  modelChanged();
}

GraphCanvas::~GraphCanvas() {
  // The frame callback captures this, so it must not stay installed past the canvas.
  stopTicking();
  for (auto& connection : connections_) connection.disconnect();
  // The toolkit may still move the focus off the area after this (while the window goes): its
  // controllers, which call into this canvas, go now.
  const std::initializer_list<Glib::RefPtr<Gtk::EventController>> controllers{drag_, pinch_, scroll_, keys_, focus_};
  for (const auto& controller : controllers) area_.remove_controller(controller);
}

void GraphCanvas::announce(const std::string& text) {
  // The text is set both on the label and as its accessible label.
  announcer_.set_text(text);
  setAccessibleText(announcer_, GTK_ACCESSIBLE_PROPERTY_LABEL, text);
}

DragValue GraphCanvas::dragValue(double offsetX, double offsetY) const {
  return {dragStart_, {dragStart_.x + offsetX, dragStart_.y + offsetY}, {offsetX, offsetY}};
}

void GraphCanvas::resized(int width, int height) {
  // The first size starts the panel through appeared_; later ones only change the viewport and
  // merge no data.
  if (!sized_) {
    sized_ = true;
    if (appeared_) appeared_(width, height);
  } else {
    model_.canvasResized(width, height);
  }
  keepTicking();
}

void GraphCanvas::modelChanged() {
  const bool empty = model_.nodes().empty();
  empty_.set_visible(empty);
  // With no nodes there is nothing for the keys to move between, so the area leaves the focus
  // order.
  area_.set_focusable(!empty);
  area_.queue_draw();
  updateAccessibility();
  keepTicking();
}

void GraphCanvas::keepTicking() {
  // Safe to call after any change: it adds a callback only if none is installed, the model wants
  // frames and the area is mapped.
  if (tickId_ != 0 || !model_.wantsFrames() || !area_.get_mapped()) return;
  tickId_ = area_.add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) { return tick(); });
}

void GraphCanvas::stopTicking() {
  if (tickId_ == 0) return;
  area_.remove_tick_callback(tickId_);
  tickId_ = 0;
}

bool GraphCanvas::tick() {
  // The step emits changed and so reaches keepTicking while this callback is still installed.
  // tickId_ must therefore stay set until the end, or a second callback would be added.
  if (model_.stepSimulation()) ++framesStepped_;
  if (model_.wantsFrames()) return true;
  // Returning false removes the callback: a sleeping layout asks for no more frames.
  tickId_ = 0;
  // With the layout at rest the pacing no longer holds the buttons back, so they end up at the
  // nodes' final places.
  updateAccessibility();
  return false;
}

void GraphCanvas::draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  painter_.paint(cr, model_, graphPalette(appearance_.resolvedTheme()));
}

bool GraphCanvas::keyPressed(guint keyval, Gdk::ModifierType state) {
  const auto mapped = mapGraphKey(keyval, static_cast<GdkModifierType>(state));
  // A key without a mapping, or one the model declines, returns false and passes on to other
  // handlers.
  return mapped && model_.handleKeyPress(mapped->key, mapped->modifiers);
}

void GraphCanvas::updateAccessibility() {
  // The canvas's label follows the graph and its description the focused note.
  if (auto label = graphAccessibilitySummary(model_.nodes().size(), model_.edges().size()); label != label_) {
    label_ = std::move(label);
    setAccessibleText(area_, GTK_ACCESSIBLE_PROPERTY_LABEL, label_);
  }
  if (auto hint = model_.canvasHint(); hint != hint_) {
    hint_ = std::move(hint);
    setAccessibleText(area_, GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, hint_);
  }

  const bool reshaped = model_.shapeRevision() != buttonsRevision_;
  if (reshaped) relabelButtons();
  const int64_t now = g_get_monotonic_time();
  // Buttons just rebuilt sit at 0, 0 and must be placed at once. With the layout at rest, a pan or
  // zoom also moves them straight away; while it runs, half a second at 60 frames a second skips
  // about 30 frames.
  const bool follow = reshaped || !model_.wantsFrames() || now - buttonsPlacedAt_ >= kButtonFollowMicros;
  if (!follow) return;
  buttonsPlacedAt_ = now;
  const auto& nodes = model_.nodes();
  for (size_t i = 0; i < buttons_.size(); ++i) {
    // A button without a node holds an index past the end and stays where it is.
    if (buttonNodes_[i] >= nodes.size()) continue;
    const VisualNode& node = nodes[buttonNodes_[i]];
    const Point at = model_.viewport().screenPoint({node.x, node.y});
    // The position is the button's top left corner: a node shown at 100, 80 puts its 24-point
    // button at 88, 68.
    nodeButtons_.move(*buttons_[i], at.x - kNodeButtonSize / 2.0, at.y - kNodeButtonSize / 2.0);
  }
}

// Ids, titles and links change only with the graph's shape: the buttons, their order and their
// labels are worked out once per shape, not once per frame.
void GraphCanvas::relabelButtons() {
  buttonsRevision_ = model_.shapeRevision();
  auto ids = orderedNodeIds(model_.nodes());
  // A new shape with the same ids in the same order keeps its buttons, and only their labels and
  // node indices are renewed below.
  if (ids != buttonIds_) {
    // Each button leaves the container before clear() destroys it, as buttons_ owns them.
    for (auto& button : buttons_) nodeButtons_.remove(*button);
    buttons_.clear();
    buttonIds_ = std::move(ids);
    for (const auto& id : buttonIds_) {
      auto button = std::make_unique<Gtk::Button>();
      button->set_size_request(kNodeButtonSize, kNodeButtonSize);
      button->set_focusable(false);
      // The id is captured by value and looked up on the click, since the node list may have been
      // replaced by then. The node is copied because opening it may replace the list again.
      button->signal_clicked().connect([this, id] {
        if (const VisualNode* node = model_.node(id)) model_.openNode(VisualNode(*node));
      });
      nodeButtons_.put(*button, 0, 0);
      buttons_.push_back(std::move(button));
    }
  }
  const auto& nodes = model_.nodes();
  std::unordered_map<std::string_view, size_t> firstWithId;
  // emplace keeps the first node of a repeated id, the same one that model_.node finds on a click,
  // so label, place and action agree.
  for (size_t n = 0; n < nodes.size(); ++n) firstWithId.emplace(nodes[n].id, n);
  const auto links = spokenLinkCounts(model_.edges());
  // The node count is past the last index and marks a button with no node until one is found.
  buttonNodes_.assign(buttonIds_.size(), nodes.size());
  for (size_t i = 0; i < buttonIds_.size(); ++i) {
    const auto found = firstWithId.find(buttonIds_[i]);
    if (found == firstWithId.end()) continue;
    buttonNodes_[i] = found->second;
    const VisualNode& node = nodes[found->second];
    const auto count = links.find(node.id);
    setAccessibleText(*buttons_[i], GTK_ACCESSIBLE_PROPERTY_LABEL,
                      nodeAccessibilityDescription(node, count == links.end() ? 0 : count->second));
  }
}

}  // namespace wren::app
