// The Backlinks and Tags sections of the sidebar (each shown only while it has entries), and the
// selected tag's file list that takes the main area.
#pragma once

#include <gtkmm.h>

#include <functional>

#include "sidebar/backlinks_model.hpp"

namespace wren::app {

class LinkSectionsView : public Gtk::Box {
 public:
  LinkSectionsView(BacklinksModel& links, std::function<void(const std::string&)> open);
  void update();

 private:
  BacklinksModel& links_;
  std::function<void(const std::string&)> open_;
  Gtk::Expander backlinks_, tags_;
  Gtk::Box backlinkRows_{Gtk::Orientation::VERTICAL}, tagRows_{Gtk::Orientation::VERTICAL};
  Gtk::Separator backlinksDivider_, tagsDivider_;
};

class TagFilesView : public Gtk::Box {
 public:
  TagFilesView(BacklinksModel& links, std::function<void(const std::string&)> open);
  void update();

 private:
  BacklinksModel& links_;
  std::function<void(const std::string&)> open_;
  Gtk::Label title_;
  Gtk::ScrolledWindow scroll_;
  Gtk::Box files_{Gtk::Orientation::VERTICAL};
  Gtk::Label none_{"No files with this tag"};
};

}  // namespace wren::app
