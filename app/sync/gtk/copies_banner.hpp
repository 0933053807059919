// The banner over the document that lists copies kept beside notes changed on two devices: the
// core's headline for their number, one monospaced line per copy, the core's explanation and
// "Got it", which empties the list (the copies stay on disk). Hidden while the list is empty.
// Serves the copies a git pull wrote and those a synced-folder provider made.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "wrenfold_core/wrenfold_core.hpp"

namespace wren::app {

struct CopiesBannerSource {
  sigc::signal<void()>& changed;
  // Each entry counts once in the headline and shows its lines.
  std::function<std::vector<std::vector<std::string>>()> entries;
  std::function<void()> acknowledge;
};

class CopiesBanner : public Gtk::Box {
 public:
  // Parts are named `name` + ".kept" (each line) and ".gotIt".
  CopiesBanner(const std::string& name, CopiesBannerSource source, std::shared_ptr<wrenfold_core::WrenCoreProtocol> core);
  ~CopiesBanner() override;

 private:
  void rebuild();

  std::string name_;
  CopiesBannerSource source_;
  std::shared_ptr<wrenfold_core::WrenCoreProtocol> core_;
  Gtk::Box block_{Gtk::Orientation::VERTICAL, 6};
  Gtk::Box lines_{Gtk::Orientation::VERTICAL, 0};
  Gtk::Label headline_, explanation_;
  Gtk::Button gotIt_{"Got it"};
  Glib::RefPtr<Gtk::CssProvider> style_ = Gtk::CssProvider::create();
  sigc::connection changed_;
};

}  // namespace wren::app
