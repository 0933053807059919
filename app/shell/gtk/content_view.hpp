// What an editor window shows under its header bar: a column of banners, then the row of the
// leading panels, the editor and preview area and the trailing panels, laid out by planLayout;
// below 700 pixels the panels float over the editor instead. Panels and banners are registered by the
// feature folders that own them: the view knows none of them by name.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shell/panel_state.hpp"
#include "shell/window_layout.hpp"

namespace wren::app {

class UserDefaults;
class PanelDivider;

struct PanelSpec {
  PanelState::ActivePane pane;
  PanelSide side;
  DividerBounds bounds;
  // The user default that keeps the width ("workspaceSidebarWidth"), shared by all windows.
  std::string widthKey;
  double defaultWidth;
  // The window action that shows and hides the panel ("win.toggle-graph").
  std::string toggleAction;
  // Builds the panel anew each time its flag shows it.
  std::function<std::unique_ptr<Gtk::Widget>()> create;
};

class ContentView : public Gtk::Overlay {
 public:
  explicit ContentView(PanelState& panels);
  ~ContentView() override;

  // Where the panel widths are kept; without it the defaults are used and nothing is stored.
  void setUserDefaults(UserDefaults* defaults);
  void registerPanel(PanelSpec spec);
  const std::vector<PanelSpec>& panelSpecs() const { return specs_; }
  // The banners' slots from top to bottom, set before any banner is added.
  void setBannerOrder(std::vector<std::string> slots);
  // Banners stand above the row in the order of their slots; a slot the order lacks is a
  // programming error and aborts.
  void addBanner(const std::string& slot, Gtk::Widget& banner);
  void setEditor(Gtk::Widget& widget);
  void setPreview(Gtk::Widget& widget);

  const LayoutPlan& plan() const { return plan_; }
  // The panel shown for `pane`, or null.
  Gtk::Widget* panel(PanelState::ActivePane pane) const;
  Gtk::Box& row() { return row_; }

 private:
  struct Shown {
    std::unique_ptr<Gtk::Widget> widget;
    std::unique_ptr<PanelDivider> divider;
    std::unique_ptr<Gtk::Box> layer;  // narrow layout: the panel with its scrim
    std::unique_ptr<Gtk::Box> scrim;
  };

  void relayout();
  void followWindowWidth();
  double windowWidth() const;
  void applyViewMode();
  // A mode that shows the editor again gives it the keys, as a window that opens does, unless
  // they are somewhere else on screen: the focus was nowhere, on a widget now hidden (the editor
  // itself, a closed menu's item) or on the preview.
  void giveEditorStrayFocus();
  double widthOf(PanelState::ActivePane pane) const;
  void place(const PlacedPanel& placed, bool floating);
  void detach(Shown& shown);
  const PanelSpec* specFor(PanelState::ActivePane pane) const;

  PanelState& panels_;
  UserDefaults* defaults_ = nullptr;
  std::vector<PanelSpec> specs_;
  std::map<PanelState::ActivePane, Shown> shown_;
  std::map<PanelState::ActivePane, double> dragged_;
  std::vector<std::string> bannerOrder_;
  std::vector<std::pair<size_t, Gtk::Widget*>> banners_;
  LayoutPlan plan_;
  int appliedMode_ = -1;

  Gtk::Box column_{Gtk::Orientation::VERTICAL};
  Gtk::Box bannerColumn_{Gtk::Orientation::VERTICAL};
  Gtk::Box row_{Gtk::Orientation::HORIZONTAL};
  Gtk::Box leading_{Gtk::Orientation::HORIZONTAL};
  Gtk::Box trailing_{Gtk::Orientation::HORIZONTAL};
  Gtk::Paned split_{Gtk::Orientation::HORIZONTAL};
  Gtk::Box editorSlot_{Gtk::Orientation::HORIZONTAL};
  Gtk::Box previewSlot_{Gtk::Orientation::HORIZONTAL};
  Glib::RefPtr<Gtk::CssProvider> style_ = Gtk::CssProvider::create();
  sigc::connection panelsConnection_, widthConnection_;
  // A click on a floating panel's scrim closes it once the click is handled.
  sigc::connection scrimClosing_;
};

}  // namespace wren::app
