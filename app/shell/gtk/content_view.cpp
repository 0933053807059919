/*
 * Arranges banners, side panels, editor and preview, and keeps them in step with the panel state
 * and the window's width. Registering a panel, changing the panel state, setting the defaults
 * store or crossing the narrow limit leads to relayout, which plans from the registered specs,
 * detaches what is shown and places it anew. A panel's widget survives this while the plan still
 * includes it; its divider or scrim is rebuilt. Banners and the editor and preview slots stay
 * outside that cycle.
 */
#include "shell/gtk/content_view.hpp"

#include <algorithm>
#include <cstdlib>

#include "shell/gtk/panel_divider.hpp"
#include "support/logger.hpp"
#include "support/user_defaults.hpp"

namespace wren::app {

using Pane = PanelState::ActivePane;

ContentView::ContentView(PanelState& panels) : panels_(panels) {
  set_name("rt.content");
  style_->load_from_data(
      ".wren-scrim { background-color: rgba(0, 0, 0, 0.1); }"
      ".wren-floating-panel { box-shadow: 5px 0 10px rgba(0, 0, 0, 0.2); }");
  get_style_context()->add_provider(style_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

  editorSlot_.set_name("rt.editor.web");
  previewSlot_.set_name("rt.preview.web");
  for (Gtk::Box* slot : {&editorSlot_, &previewSlot_}) {
    slot->set_hexpand(true);
    slot->set_vexpand(true);
    slot->set_size_request(300, 300);
  }
  split_.set_start_child(editorSlot_);
  split_.set_end_child(previewSlot_);
  split_.set_resize_start_child(true);
  split_.set_resize_end_child(true);
  split_.set_hexpand(true);
  split_.set_vexpand(true);

  row_.append(leading_);
  row_.append(split_);
  row_.append(trailing_);
  row_.set_vexpand(true);
  column_.append(bannerColumn_);
  column_.append(row_);
  set_child(column_);

  // The signal does not say what changed, so both the view mode and the panels are brought up to
  // date.
  panelsConnection_ = panels_.changed.connect([this] {
    applyViewMode();
    relayout();
  });
  // The window can be reached only once the view is in its widget tree, so following its width
  // waits for realize.
  signal_realize().connect([this] { followWindowWidth(); });
  applyViewMode();
  relayout();
}

// Connections go first, so neither a signal nor a pending scrim click can call into a view being
// torn down. The panels are then unparented before their owners delete them.
ContentView::~ContentView() {
  panelsConnection_.disconnect();
  widthConnection_.disconnect();
  scrimClosing_.disconnect();
  for (auto& [pane, shown] : shown_) detach(shown);
}

void ContentView::setUserDefaults(UserDefaults* defaults) {
  defaults_ = defaults;
  relayout();
}

void ContentView::registerPanel(PanelSpec spec) {
  specs_.push_back(std::move(spec));
  // A panel whose flag is already set appears at once.
  relayout();
}

void ContentView::setBannerOrder(std::vector<std::string> slots) { bannerOrder_ = std::move(slots); }

// The slot's index is the sort key: with the order a, b, c, adding c and then a stores 2 and 0,
// which sorts to a, c. The box only appends, so the banners are taken out and put back in order.
// The stable sort keeps banners of one slot in the order they were added. Only pointers are kept,
// so a banner must outlive its use here.
void ContentView::addBanner(const std::string& slot, Gtk::Widget& banner) {
  const auto found = std::find(bannerOrder_.begin(), bannerOrder_.end(), slot);
  if (found == bannerOrder_.end()) {
    Log::editor.error("A banner without a slot in the banner order: " + slot);
    std::abort();
  }
  for (auto& [at, widget] : banners_) bannerColumn_.remove(*widget);
  banners_.emplace_back(found - bannerOrder_.begin(), &banner);
  std::stable_sort(banners_.begin(), banners_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [at, widget] : banners_) bannerColumn_.append(*widget);
}

void ContentView::setEditor(Gtk::Widget& widget) {
  widget.set_hexpand(true);
  widget.set_vexpand(true);
  editorSlot_.append(widget);
}

void ContentView::setPreview(Gtk::Widget& widget) {
  widget.set_hexpand(true);
  widget.set_vexpand(true);
  previewSlot_.append(widget);
}

Gtk::Widget* ContentView::panel(Pane pane) const {
  auto found = shown_.find(pane);
  return found == shown_.end() ? nullptr : found->second.widget.get();
}

void ContentView::applyViewMode() {
  const int mode = panels_.viewMode();
  // The preview stays loaded while hidden, so switching back shows the current render at once.
  editorSlot_.set_visible(mode != PanelState::previewOnly);
  previewSlot_.set_visible(mode == PanelState::previewOnly || mode == PanelState::split);
  // Panel changes arrive through the same signal; stopping here keeps them from moving the focus
  // when the mode is the same.
  if (mode == appliedMode_) return;
  appliedMode_ = mode;
  if (mode != PanelState::previewOnly) giveEditorStrayFocus();
}

void ContentView::giveEditorStrayFocus() {
  auto* window = dynamic_cast<Gtk::Window*>(get_root());
  // The first child of the slot is taken to be the editor, so whatever setEditor appends first
  // gets the focus.
  Gtk::Widget* editor = editorSlot_.get_first_child();
  if (!window || !editor) return;
  Gtk::Widget* focus = window->get_focus();
  // is_ancestor asks whether the focus lies inside the preview slot, not the reverse.
  if (!focus || !focus->get_mapped() || focus->is_ancestor(previewSlot_)) editor->grab_focus();
}

const PanelSpec* ContentView::specFor(Pane pane) const {
  for (const auto& spec : specs_) {
    if (spec.pane == pane) return &spec;
  }
  return nullptr;
}

// A width dragged in this window wins over the stored one, and that over the spec's default. With
// a default of 250, a stored 300 and a drag to 340, the answer is 340. A pane without a spec gives
// 0.
double ContentView::widthOf(Pane pane) const {
  if (auto dragged = dragged_.find(pane); dragged != dragged_.end()) return dragged->second;
  const PanelSpec* spec = specFor(pane);
  if (!spec) return 0;
  // A stored width is used as it stands; only a drag keeps it within the bounds.
  if (defaults_) {
    if (auto stored = defaults_->number(spec->widthKey)) return *stored;
  }
  return spec->defaultWidth;
}

void ContentView::followWindowWidth() {
  auto* window = dynamic_cast<Gtk::Window*>(get_root());
  if (!window) return;
  // The view fills its window: the window's width decides wide or narrow. GTK keeps the
  // default width up to date as the window is resized.
  widthConnection_ = window->property_default_width().signal_changed().connect([this, window] {
    // Compared with the last plan, so only crossing the limit costs a relayout: with a limit of
    // 700, going from 900 to 750 does nothing, while 750 to 690 lays out once.
    const bool narrow = window->property_default_width().get_value() < kNarrowWindowWidth;
    if (narrow != plan_.narrow) relayout();
  });
  relayout();
}

double ContentView::windowWidth() const {
  const auto* window = dynamic_cast<const Gtk::Window*>(get_root());
  // Zero or less means no default width is set; then the view's own width counts, and before it
  // has one, 1100 stands in.
  if (window && window->property_default_width().get_value() > 0) return window->property_default_width().get_value();
  return get_width() > 0 ? get_width() : 1100;
}

void ContentView::detach(Shown& shown) {
  for (Gtk::Widget* widget : {static_cast<Gtk::Widget*>(shown.widget.get()),
                              static_cast<Gtk::Widget*>(shown.divider.get()), static_cast<Gtk::Widget*>(shown.scrim.get()),
                              static_cast<Gtk::Widget*>(shown.layer.get())}) {
    // Null entries are normal: a docked panel needs no scrim or layer. The layer comes last in the
    // list, so the panel and scrim have left it by then.
    if (widget && widget->get_parent()) widget->unparent();
  }
}

void ContentView::relayout() {
  std::vector<LayoutPanel> registered;
  for (const auto& spec : specs_) {
    registered.push_back({spec.pane, spec.side, widthOf(spec.pane), panels_.showing(spec.pane)});
  }
  plan_ = planLayout(windowWidth(), registered);

  // Hidden panels are dropped, so each is built anew when its flag shows it again.
  std::vector<Pane> placed;
  for (const auto* list : {&plan_.leading, &plan_.trailing, &plan_.floating}) {
    for (const auto& panel : *list) placed.push_back(panel.pane);
  }
  // Everything is detached, even panels that stay: a widget must have no parent before it can be
  // added again, and appending afresh gives the plan's order.
  for (auto& [pane, shown] : shown_) detach(shown);
  std::erase_if(shown_, [&](const auto& entry) {
    return std::find(placed.begin(), placed.end(), entry.first) == placed.end();
  });

  for (const auto& panel : plan_.leading) place(panel, false);
  for (const auto& panel : plan_.trailing) place(panel, false);
  for (const auto& panel : plan_.floating) place(panel, true);
}

void ContentView::place(const PlacedPanel& placed, bool floating) {
  const PanelSpec* spec = specFor(placed.pane);
  if (!spec) return;
  Shown& shown = shown_[placed.pane];
  // A panel that was already placed keeps its widget, and with it its state; only a newly shown
  // one is created.
  if (!shown.widget) {
    shown.widget = spec->create();
    if (!shown.widget) {
      Log::editor.error("A panel was registered without a widget");
      // Removes the entry made by the lookup above, so that no empty record stays behind.
      shown_.erase(placed.pane);
      return;
    }
  }
  Gtk::Widget& widget = *shown.widget;
  widget.set_size_request(static_cast<int>(placed.width), -1);
  widget.set_vexpand(true);
  const bool trailing = spec->side == PanelSide::trailing;
  if (floating) {
    shown.layer = std::make_unique<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
    shown.scrim = std::make_unique<Gtk::Box>();
    shown.scrim->add_css_class("wren-scrim");
    shown.scrim->set_hexpand(true);
    auto click = Gtk::GestureClick::create();
    click->signal_released().connect([this, pane = placed.pane](int, double, double) {
      // Closing leads to relayout, which destroys this scrim and its gesture, so it waits for an
      // idle call after the click has been delivered. Returning false makes the call run once.
      scrimClosing_ = Glib::signal_idle().connect([this, pane] {
        panels_.setShowing(pane, false);
        return false;
      });
    });
    shown.scrim->add_controller(click);
    widget.add_css_class("wren-floating-panel");
    // The panel stays at its own edge: a trailing one comes after the scrim, a leading one before
    // it.
    if (trailing) shown.layer->append(*shown.scrim);
    shown.layer->append(widget);
    if (!trailing) shown.layer->append(*shown.scrim);
    add_overlay(*shown.layer);
    return;
  }
  // The widget may have been floating until now and still carry the shadow class.
  widget.remove_css_class("wren-floating-panel");
  const Pane pane = placed.pane;
  shown.divider = std::make_unique<PanelDivider>(
      spec->bounds, [this, pane] { return widthOf(pane); },
      [this, pane](double width) {
        // During the drag only the panel is resized; a relayout would replace the divider being
        // dragged.
        dragged_[pane] = width;
        if (Gtk::Widget* shownPanel = panel(pane)) shownPanel->set_size_request(static_cast<int>(width), -1);
      },
      [this, pane, key = spec->widthKey](double width) {
        // Without a store the dragged width stays in dragged_ and lasts as long as this view.
        if (!defaults_) return;
        try {
          defaults_->setNumber(key, width);
          // Dropped only after the store has taken the width, so widthOf then reads the shared
          // value. If storing throws, the dragged width stays in force here.
          dragged_.erase(pane);
        } catch (const std::exception& error) {
          Log::editor.error(std::string("Could not keep the panel width: ") + error.what());
        }
      });
  Gtk::Box& side = trailing ? trailing_ : leading_;
  // The divider goes on the side facing the editor: before a trailing panel, after a leading one.
  if (trailing) side.append(*shown.divider);
  side.append(widget);
  if (!trailing) side.append(*shown.divider);
}

}  // namespace wren::app
