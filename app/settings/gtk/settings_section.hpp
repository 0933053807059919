// A section of the General tab that a feature registers (encryption, folder sync, the git remote,
// orphaned history, citations): one preferences group, told whether the window has a workspace.
#pragma once

#include <gtkmm.h>

#include <memory>
#include <vector>

#include "document/gtk/settings_registry.hpp"

namespace wren::app {

class SettingsSection {
 public:
  virtual ~SettingsSection() = default;
  virtual GtkWidget* group() = 0;
  virtual void setHasWorkspace(bool hasWorkspace) = 0;
};

// A section that is a column of its own widgets, in a titleless group.
GtkWidget* groupHosting(Gtk::Widget& child);

}  // namespace wren::app
