// A section of the General tab that another folder owns (encryption, folder sync, the git remote,
// orphaned history): one preferences group, told whether the window has a workspace.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <vector>

#include "settings/gtk/settings_target.hpp"

namespace wren::app {

class SettingsSection {
 public:
  virtual ~SettingsSection() = default;
  virtual GtkWidget* group() = 0;
  virtual void setHasWorkspace(bool hasWorkspace) = 0;
};

// The hosted sections in the order they stand below the tab's own groups.
std::vector<std::unique_ptr<SettingsSection>> hostedGeneralSections(const SettingsTarget& target);

}  // namespace wren::app
