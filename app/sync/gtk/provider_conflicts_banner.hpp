// The banner over the document that lists notes a synced-folder provider found changed on two
// machines, with the copies kept beside them; "Got it" empties the list (the copies stay).
#pragma once

#include <gtkmm.h>

#include <memory>

#include "sync/folder_sync_model.hpp"

namespace wren::app {

class ProviderConflictsBanner : public Gtk::Box {
 public:
  ProviderConflictsBanner(FolderSyncModel& model, std::shared_ptr<wrenfold_core::WrenCoreProtocol> core);
  ~ProviderConflictsBanner() override;

 private:
  void rebuild();

  FolderSyncModel& model_;
  std::shared_ptr<wrenfold_core::WrenCoreProtocol> core_;
  Gtk::Box block_{Gtk::Orientation::VERTICAL, 6};
  Gtk::Box lines_{Gtk::Orientation::VERTICAL, 0};
  Gtk::Label headline_, explanation_;
  Gtk::Button gotIt_{"Got it"};
  Glib::RefPtr<Gtk::CssProvider> style_ = Gtk::CssProvider::create();
  sigc::connection changed_;
};

}  // namespace wren::app
