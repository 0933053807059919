/*
 * Builds the General tab's two sync sections, one over the folder sync model and one over the git
 * remote model. Each class wraps a gtkmm section in a group widget that it hands to the settings
 * window, and forwards workspace changes to the section. The models are passed by reference and
 * are not owned here.
 */
#include "sync/gtk/sync_settings_sections.hpp"

#include "sync/gtk/advanced_sync_section.hpp"
#include "sync/gtk/folder_sync_section.hpp"

namespace wren::app {

namespace {

// Read once, when a section is built; later changes arrive through setHasWorkspace.
bool hasWorkspace(const SettingsHost& host) { return host.model.session()->getWorkspaceRoot().has_value(); }

class FolderSyncSettings : public SettingsSection {
 public:
  FolderSyncSettings(FolderSyncModel& model, std::shared_ptr<wrenfold_core::WrenCoreProtocol> core, bool hasWorkspace)
      : section_(Gtk::make_managed<FolderSyncSection>(model, std::move(core), hasWorkspace)),
        group_(groupHosting(*section_)) {}
  GtkWidget* group() override { return group_; }
  void setHasWorkspace(bool hasWorkspace) override { section_->setHasWorkspace(hasWorkspace); }

 private:
  // Must stay declared before group_, because members are initialised in declaration order and
  // group_ is built from *section_.
  FolderSyncSection* section_;  // owned by the group
  GtkWidget* group_;
};

class AdvancedSyncSettings : public SettingsSection {
 public:
  AdvancedSyncSettings(SyncModel& model, bool hasWorkspace, PanelState& panels)
      : section_(Gtk::make_managed<AdvancedSyncSection>(model, hasWorkspace, panels)), group_(groupHosting(*section_)) {}
  GtkWidget* group() override { return group_; }
  void setHasWorkspace(bool hasWorkspace) override { section_->setHasWorkspace(hasWorkspace); }

 private:
  AdvancedSyncSection* section_;
  GtkWidget* group_;
};

}  // namespace

std::unique_ptr<SettingsSection> folderSyncSettings(const SettingsHost& host, FolderSyncModel& model) {
  return std::make_unique<FolderSyncSettings>(model, host.model.core(), hasWorkspace(host));
}

std::unique_ptr<SettingsSection> advancedSyncSettings(const SettingsHost& host, SyncModel& model) {
  return std::make_unique<AdvancedSyncSettings>(model, hasWorkspace(host), host.panels);
}

}  // namespace wren::app
