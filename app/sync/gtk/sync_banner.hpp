// The one-line banner over the document that reports what a sync did: an error (red, staying
// until dismissed or replaced, perhaps with an action) or else a success (green, gone after 4
// seconds unless its text changed). One class serves the git remote's and the folder's messages.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <optional>
#include <string>

#include "support/scheduler.hpp"
#include "sync/success_banner_timer.hpp"

namespace wren::app {

struct SyncBannerAction {
  std::string title;
  std::function<void()> perform;
};

// Where a banner reads its messages, all on the main thread.
struct SyncBannerSource {
  sigc::signal<void()>& changed;
  std::function<std::optional<std::string>()> error, success;
  std::function<std::optional<SyncBannerAction>()> errorAction;  // none: the error offers no action
  std::function<void()> dismiss;                                  // clears both messages
};

class SyncBanner : public Gtk::Box {
 public:
  // Parts are named `name` + ".text", ".action" and ".dismiss".
  SyncBanner(const std::string& name, SyncBannerSource source, Scheduler& scheduler);
  ~SyncBanner() override;

 private:
  void refresh();

  SyncBannerSource source_;
  SuccessBannerTimer timer_;
  std::function<void()> action_;
  Gtk::Box row_{Gtk::Orientation::HORIZONTAL, 8};
  Gtk::Image icon_;
  Gtk::Label text_;
  Gtk::Button actionButton_, dismiss_;
  Glib::RefPtr<Gtk::CssProvider> style_ = Gtk::CssProvider::create();
  sigc::connection changed_;
};

}  // namespace wren::app
