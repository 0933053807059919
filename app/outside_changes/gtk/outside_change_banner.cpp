/*
 * Draws the model's current banner and sends button clicks back to it. A bannerChanged signal
 * leads to show, which rebuilds the buttons and sets the tint, symbol and text from the state. A
 * click queues perform for a later turn of the main loop; the model then acts, and a changed
 * banner comes back through the same signal.
 */
#include "outside_changes/gtk/outside_change_banner.hpp"

namespace wren::app {

namespace {

constexpr const char* kBannerStyle = R"(
.wren-outside-change { padding: 10px; border-radius: 8px; margin: 4px 8px; }
.wren-outside-change.information { background-color: rgba(46, 194, 126, 0.18); }
.wren-outside-change.warning { background-color: rgba(229, 165, 10, 0.18); }
.wren-outside-change .message { font-weight: 600; }
.wren-outside-change button { font-size: smaller; }
)";

}  // namespace

OutsideChangeBanner::OutsideChangeBanner(OutsideChangeModel& model) : model_(model) {
  style_->load_from_data(kBannerStyle);
  // The provider applies to the whole display, not to this widget, so the destructor has to remove
  // it and the selectors all start from the banner's own class.
  Gtk::StyleContext::add_provider_for_display(Gdk::Display::get_default(), style_,
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  set_transition_type(Gtk::RevealerTransitionType::SLIDE_DOWN);
  // Quick enough that the notice is fully in view within half a second of the outside write.
  set_transition_duration(150);
  frame_.add_css_class("wren-outside-change");
  frame_.set_halign(Gtk::Align::FILL);
  message_.add_css_class("message");
  message_.set_wrap(true);
  message_.set_xalign(0);
  message_.set_hexpand(true);
  heading_.append(symbol_);
  heading_.append(message_);
  buttons_.set_valign(Gtk::Align::CENTER);
  frame_.append(heading_);
  frame_.append(buttons_);
  set_child(frame_);
  changed_ = model_.bannerChanged.connect([this] { show(model_.banner()); });
  // The signal tells of later changes, so a banner raised before this widget existed is drawn
  // here.
  show(model_.banner());
}

OutsideChangeBanner::~OutsideChangeBanner() {
  // The connected lambda captures this and is not tracked by sigc++, so it has to be disconnected
  // by hand.
  changed_.disconnect();
  Gtk::StyleContext::remove_provider_for_display(Gdk::Display::get_default(), style_);
}

// The pointers hold until the next show with a banner, which removes these buttons.
std::vector<Gtk::Button*> OutsideChangeBanner::buttons() {
  std::vector<Gtk::Button*> found;
  for (auto* child = buttons_.get_first_child(); child; child = child->get_next_sibling()) {
    if (auto* button = dynamic_cast<Gtk::Button*>(child)) found.push_back(button);
  }
  return found;
}

void OutsideChangeBanner::show(const std::optional<ExternalChangeState>& state) {
  set_reveal_child(state.has_value());
  // The last banner's words stay while the revealer closes over them.
  if (!state) return;
  while (auto* child = buttons_.get_first_child()) buttons_.remove(*child);
  const bool information = state->informational();
  // One frame serves both tints. Without the removal, a reload notice following a conflict would
  // carry both classes.
  frame_.remove_css_class(information ? "warning" : "information");
  frame_.add_css_class(information ? "information" : "warning");
  frame_.set_name(bannerIdentifier(*state));
  symbol_.set_from_icon_name(information ? "emblem-ok-symbolic" : "dialog-warning-symbolic");
  message_.set_text(bannerMessage(*state));
  for (const BannerButton& spec : bannerButtons(*state)) {
    // Managed, so the box owns the button and removing it frees it. The action is captured by
    // value because spec refers to a list that ends with the loop.
    auto* button = Gtk::make_managed<Gtk::Button>(spec.label);
    // Run from the loop, not the click: the action rebuilds these buttons, the clicked one too.
    button->signal_clicked().connect([this, action = spec.action] {
      // Bound with mem_fun because the widget is sigc::trackable: a call still queued when the
      // banner is destroyed then does nothing.
      Glib::signal_idle().connect_once(sigc::bind(sigc::mem_fun(*this, &OutsideChangeBanner::perform), action));
    });
    buttons_.append(*button);
  }
}

void OutsideChangeBanner::perform(BannerAction action) { model_.perform(action); }

}  // namespace wren::app
