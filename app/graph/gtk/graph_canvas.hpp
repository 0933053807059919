// The graph's canvas: a drawing area stepped from the frame clock while the layout is awake (no
// frame runs once it sleeps, or while the canvas is hidden), with drag, pinch and scroll, the
// graph's keys, and one invisible accessible button per node over it; the empty state stands
// in while there are no nodes.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graph/graph_panel_model.hpp"
#include "graph/gtk/graph_painter.hpp"
#include "shell/appearance_model.hpp"

namespace wren::app {

class GraphCanvas : public Gtk::Overlay {
 public:
  // `appeared` hears the area's first size; later sizes go to the model.
  GraphCanvas(GraphPanelModel& model, AppearanceModel& appearance, std::function<void(double, double)> appeared);
  ~GraphCanvas() override;

  Gtk::DrawingArea& area() { return area_; }
  // Frames stepped since the canvas was made, and whether frames are being asked for now.
  uint64_t framesStepped() const { return framesStepped_; }
  bool ticking() const { return tickId_ != 0; }
  // The canvas's accessible label as last set.
  const std::string& accessibleLabel() const { return label_; }
  void announce(const std::string& text);

 private:
  void modelChanged();
  void keepTicking();
  void stopTicking();
  bool tick();
  void draw(const Cairo::RefPtr<Cairo::Context>& cr);
  void resized(int width, int height);
  DragValue dragValue(double offsetX, double offsetY) const;
  bool keyPressed(guint keyval, Gdk::ModifierType state);
  void updateAccessibility();
  void relabelButtons();

  GraphPanelModel& model_;
  AppearanceModel& appearance_;
  std::function<void(double, double)> appeared_;
  GraphPainter painter_;
  Gtk::DrawingArea area_;
  Gtk::Fixed nodeButtons_;
  Gtk::Box empty_{Gtk::Orientation::VERTICAL, 8};
  Gtk::Label announcer_;
  std::vector<std::unique_ptr<Gtk::Button>> buttons_;
  std::vector<std::string> buttonIds_;
  std::vector<size_t> buttonNodes_;  // each button's node in the model's list; past its end for none
  uint64_t buttonsRevision_ = 0;
  std::string label_, hint_;
  int64_t buttonsPlacedAt_ = 0;
  Point dragStart_{};
  guint tickId_ = 0;
  bool sized_ = false;
  uint64_t framesStepped_ = 0;
  Glib::RefPtr<Gtk::GestureDrag> drag_ = Gtk::GestureDrag::create();
  Glib::RefPtr<Gtk::GestureZoom> pinch_ = Gtk::GestureZoom::create();
  Glib::RefPtr<Gtk::EventControllerScroll> scroll_ =
      Gtk::EventControllerScroll::create();
  Glib::RefPtr<Gtk::EventControllerKey> keys_ = Gtk::EventControllerKey::create();
  Glib::RefPtr<Gtk::EventControllerFocus> focus_ = Gtk::EventControllerFocus::create();
  std::vector<sigc::connection> connections_;
};

}  // namespace wren::app
