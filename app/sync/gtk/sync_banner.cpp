/*
 * Shows one message at a time, read from a SyncBannerSource. The constructor builds the row once;
 * each changed signal makes refresh read the error and success again and restyle the same widgets.
 * Dismissing, by button or by the timer, only tells the source: the banner hides when the source
 * then signals a change with nothing left to show. The source's signal is held by reference and
 * must outlive the banner.
 */
#include "sync/gtk/sync_banner.hpp"

namespace wren::app {

SyncBanner::SyncBanner(const std::string& name, SyncBannerSource source, Scheduler& scheduler)
    : Gtk::Box(Gtk::Orientation::VERTICAL),
      source_(std::move(source)),
      timer_(scheduler, [this] { source_.dismiss(); }) {
  set_name(name);
  style_->load_from_data(
      ".wren-sync-banner { border-radius: 8px; padding: 10px; }"
      ".wren-sync-banner.failure { background-color: alpha(@error_color, 0.15); }"
      ".wren-sync-banner.failure > image { color: @error_color; }"
      ".wren-sync-banner.success { background-color: alpha(@success_color, 0.15); }"
      ".wren-sync-banner.success > image { color: @success_color; }");
  // Registered for the whole display, not for this widget alone, which is why the destructor has
  // to remove it again.
  Gtk::StyleContext::add_provider_for_display(Gdk::Display::get_default(), style_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  row_.add_css_class("wren-sync-banner");
  row_.set_margin_start(8);
  row_.set_margin_end(8);
  icon_.set_valign(Gtk::Align::CENTER);
  text_.set_name(name + ".text");
  text_.set_xalign(0);
  text_.set_wrap(true);
  text_.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  text_.set_hexpand(true);
  text_.set_margin_end(8);
  actionButton_.set_name(name + ".action");
  actionButton_.set_valign(Gtk::Align::CENTER);
  actionButton_.signal_clicked().connect([this] {
    if (action_) action_();
  });
  dismiss_.set_name(name + ".dismiss");
  dismiss_.set_icon_name("window-close-symbolic");
  dismiss_.add_css_class("flat");
  dismiss_.set_valign(Gtk::Align::CENTER);
  dismiss_.set_tooltip_text("Dismiss");
  gtk_accessible_update_property(GTK_ACCESSIBLE(dismiss_.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, "Dismiss", -1);
  dismiss_.signal_clicked().connect([this] { source_.dismiss(); });
  row_.append(icon_);
  row_.append(text_);
  row_.append(actionButton_);
  row_.append(dismiss_);
  append(row_);
  changed_ = source_.changed.connect([this] { refresh(); });
  // Picks up a message that was already set before the banner connected.
  refresh();
}

SyncBanner::~SyncBanner() {
  // The signal belongs to the source and may fire after the banner is gone, while the handler
  // captures this.
  changed_.disconnect();
  Gtk::StyleContext::remove_provider_for_display(Gdk::Display::get_default(), style_);
}

void SyncBanner::refresh() {
  const std::optional<std::string> error = source_.error();
  // An error hides a waiting success, and the timer is then told that no success is shown.
  const std::optional<std::string> success = error ? std::nullopt : source_.success();
  // Only a success shown counts for the timer: an error over it, or no banner, stops its time.
  timer_.show(success);
  set_visible(error || success);
  if (!error && !success) return;
  // The row is reused between messages, so the class of the other kind has to go or both styles
  // would apply.
  row_.remove_css_class(error ? "success" : "failure");
  row_.add_css_class(error ? "failure" : "success");
  icon_.set_from_icon_name(error ? "dialog-warning-symbolic" : "emblem-ok-symbolic");
  // Texts come from the model and the core: shown as they are, never as markup.
  text_.set_text(error ? *error : *success);
  const std::optional<SyncBannerAction> action = error ? source_.errorAction() : std::nullopt;
  // Cleared when there is no action, so an earlier error's action does not stay behind the button.
  action_ = action ? action->perform : nullptr;
  actionButton_.set_visible(action.has_value());
  actionButton_.set_label(action ? action->title : "");
}

}  // namespace wren::app
