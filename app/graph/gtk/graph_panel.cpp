/*
 * Builds the graph's side panel as a vertical stack: title bar, toolbar, truncation notice and
 * canvas. Clicks go out to the editor model, the feed or the graph model, while signals from the
 * shared editor and data models come back to refreshToolbar and applyTheme, which reread the
 * current state in full. The destructor undoes what reaches beyond the panel: its signal
 * connections, its display-wide style and the data model's active flag.
 */
#include "graph/gtk/graph_panel.hpp"

namespace wren::app {

namespace core = wrenfold_core;

namespace {

Gtk::Button& graphIconButton(Gtk::Button& button, const char* icon, const char* tooltip) {
  button.set_icon_name(icon);
  button.add_css_class("flat");
  button.set_size_request(32, 32);
  // Null sets no tooltip: the close button goes without, and refreshToolbar gives the scope button
  // one that fits the current scope.
  if (tooltip) button.set_tooltip_text(tooltip);
  return button;
}

Gtk::Box& bar(Gtk::Box& row, int spacing, const char* cssClass) {
  row.set_spacing(spacing);
  row.add_css_class("wren-graph-bar");
  row.add_css_class(cssClass);
  return row;
}

}  // namespace

// The pointers are moved into members first, and the later members are built from those, so the
// declaration order matters. The announce callback reads canvas_, which is made only in the body,
// so nothing may be announced before then.
GraphPanel::GraphPanel(std::shared_ptr<EditorViewModel> window, std::shared_ptr<GraphDataModel> data, Scheduler& clock,
                       std::function<void()> close)
    : Gtk::Box(Gtk::Orientation::VERTICAL),
      window_(std::move(window)),
      data_(std::move(data)),
      model_(clock, windowGraphHost(*window_, [this](const std::string& text) { canvas_->announce(text); })),
      feed_(*window_, *data_, model_) {
  add_css_class("wren-graph-panel");
  auto* title = Gtk::make_managed<Gtk::Label>("Knowledge Graph");
  title->add_css_class("heading");
  title->set_hexpand(true);
  title->set_halign(Gtk::Align::START);
  graphIconButton(close_, "window-close-symbolic", nullptr);
  close_.signal_clicked().connect(std::move(close));
  auto* titleBar = Gtk::make_managed<Gtk::Box>();
  bar(*titleBar, 8, "wren-graph-title");
  titleBar->append(*title);
  titleBar->append(close_);
  append(*titleBar);
  append(*Gtk::make_managed<Gtk::Separator>());

  auto* toolbar = Gtk::make_managed<Gtk::Box>();
  bar(*toolbar, 4, "wren-graph-tools");
  graphIconButton(back_, "go-previous-symbolic", "Navigate Back (Ctrl+[)");
  graphIconButton(forward_, "go-next-symbolic", "Navigate Forward (Ctrl+])");
  graphIconButton(recenter_, "object-rotate-left-symbolic", "Recenter nodes");
  graphIconButton(scope_, "find-location-symbolic", nullptr);
  scope_.set_name(kGraphScopeName);
  back_.signal_clicked().connect([this] { window_->goBack(); });
  forward_.signal_clicked().connect([this] { window_->goForward(); });
  scope_.signal_clicked().connect([this] { feed_.toggleScope(); });
  recenter_.signal_clicked().connect([this] { model_.recenterNodes(); });
  auto* spacer = Gtk::make_managed<Gtk::Box>();
  // Takes up the spare width, which pushes the scope and recenter buttons to the far end.
  spacer->set_hexpand(true);
  for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&back_, &forward_, spacer, &scope_, &recenter_}) {
    toolbar->append(*w);
  }
  append(*toolbar);
  append(*Gtk::make_managed<Gtk::Separator>());

  notice_.set_text("Workspace is larger than this graph can show \u2014 some files are missing.");
  notice_.add_css_class("caption");
  notice_.add_css_class("dim-label");
  notice_.add_css_class("wren-graph-bar");
  notice_.add_css_class("wren-graph-notice");
  notice_.set_wrap(true);
  notice_.set_justify(Gtk::Justification::CENTER);
  append(notice_);
  append(noticeDivider_);

  canvas_ = std::make_unique<GraphCanvas>(model_, window_->appearance(),
                                          [this](double w, double h) { feed_.canvasAppeared(w, h); });
  append(*canvas_);

  const auto refresh = [this] { refreshToolbar(); };
  // These four signals cover what the toolbar shows: loaded data for the notice, the scope for its
  // button, and the editor's history for back and forward.
  connections_.push_back(data_->loaded.connect(refresh));
  connections_.push_back(data_->scopeChanged.connect(refresh));
  connections_.push_back(window_->changed.connect(refresh));
  connections_.push_back(window_->switchSettled.connect(refresh));
  connections_.push_back(window_->appearance().changed.connect([this] { applyTheme(); }));
  // The provider serves the whole display, not just this widget, so it has to be removed again
  // when the panel goes.
  Gtk::StyleContext::add_provider_for_display(get_display(), style_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  applyTheme();
  refreshToolbar();
  // Done last, so that a signal raised by activation finds the canvas made and the handlers
  // connected.
  data_->setActive(true);
}

GraphPanel::~GraphPanel() {
  // The handlers capture this, and the shared models can outlive the panel. Disconnecting before
  // setActive(false) also keeps its signals from reaching a half-destroyed panel.
  for (auto& connection : connections_) connection.disconnect();
  Gtk::StyleContext::remove_provider_for_display(get_display(), style_);
  data_->setActive(false);
}

void GraphPanel::refreshToolbar() {
  back_.set_sensitive(window_->history().canGoBack());
  forward_.set_sensitive(window_->history().canGoForward());
  const bool workspace = data_->scope() == core::GraphScope::workspace;
  scope_.set_icon_name(workspace ? "network-workgroup-symbolic" : "find-location-symbolic");
  scope_.set_tooltip_text(workspace ? "Showing whole workspace \u2014 click to show only this document's neighborhood"
                                    : "Showing this document's neighborhood \u2014 click to show the whole workspace");
  const bool truncated = data_->graphData().truncated;
  notice_.set_visible(truncated);
  noticeDivider_.set_visible(truncated);
}

void GraphPanel::applyTheme() {
  const auto& theme = window_->appearance().resolvedTheme();
  // Loading replaces the provider's earlier rules, so the fixed paddings are repeated here with
  // the colours; leaving them out would lose them at the next theme change.
  style_->load_from_data(".wren-graph-panel { background-color: " + cssColour(theme.bgPrimary) +
                         "; } .wren-graph-bar { background-color: " + cssColour(theme.bgSecondary) +
                         "; } .wren-graph-title { padding: 8px 12px; } .wren-graph-tools { padding: 4px 8px; }"
                         " .wren-graph-notice { padding: 6px 8px; }");
}

}  // namespace wren::app
