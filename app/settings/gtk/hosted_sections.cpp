/*
 * Wraps gtkmm widgets for sync and history as settings sections that a page built on the C toolkit
 * can add. Each wrapper creates its widget as managed, places it in a preferences group and hands
 * out that group. The workspace state is read once from the host when a sync section is made;
 * later changes arrive through setHasWorkspace() and are passed on to the widget.
 */
#include "settings/gtk/hosted_sections.hpp"

#include <adwaita.h>

#include "history/gtk/orphaned_history_section.hpp"
#include "sync/gtk/advanced_sync_section.hpp"
#include "sync/gtk/folder_sync_section.hpp"

namespace wren::app {

// A section that is a column of its own groups stands below the list of a titleless group.
GtkWidget* groupHosting(Gtk::Widget& child) {
  // Adwaita's C call needs the C object beneath the gtkmm wrapper, which gobj() gives. Adding a
  // managed widget here hands its ownership to the group.
  GtkWidget* group = adw_preferences_group_new();
  adw_preferences_group_add(ADW_PREFERENCES_GROUP(group), GTK_WIDGET(child.gobj()));
  return group;
}

namespace {

bool hasWorkspace(const SettingsHost& host) { return host.model.session()->getWorkspaceRoot().has_value(); }

// section_ has to be declared before group_: members are initialised in that order, and group_ is
// built from *section_.
class FolderSyncSettings : public SettingsSection {
 public:
  FolderSyncSettings(FolderSyncModel& model, std::shared_ptr<wrenfold_core::WrenCoreProtocol> core, bool hasWorkspace)
      : section_(Gtk::make_managed<FolderSyncSection>(model, std::move(core), hasWorkspace)),
        group_(groupHosting(*section_)) {}
  GtkWidget* group() override { return group_; }
  void setHasWorkspace(bool hasWorkspace) override { section_->setHasWorkspace(hasWorkspace); }

 private:
  FolderSyncSection* section_;  // owned by the group
  GtkWidget* group_;
};

// Follows the same order of members as FolderSyncSettings, for the same reason, and also passes
// the panel state to its widget.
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

// Histories are the process's, not the workspace's: the section shows with or without one.
class OrphanedHistorySettings : public SettingsSection {
 public:
  // No pointer to the widget is kept, as there is nothing to forward to it later; the group alone
  // holds it.
  explicit OrphanedHistorySettings(std::shared_ptr<OrphanedHistoryModel> model)
      : group_(groupHosting(*Gtk::make_managed<OrphanedHistorySection>(std::move(model)))) {}
  GtkWidget* group() override { return group_; }
  void setHasWorkspace(bool) override {}

 private:
  GtkWidget* group_;
};

}  // namespace

// The starting workspace state is passed in because setHasWorkspace() is called only on later
// changes.
std::unique_ptr<SettingsSection> folderSyncSettings(const SettingsHost& host, FolderSyncModel& model) {
  return std::make_unique<FolderSyncSettings>(model, host.model.core(), hasWorkspace(host));
}

std::unique_ptr<SettingsSection> advancedSyncSettings(const SettingsHost& host, SyncModel& model) {
  return std::make_unique<AdvancedSyncSettings>(model, hasWorkspace(host), host.panels);
}

// Takes no host, since the section does not depend on a workspace.
std::unique_ptr<SettingsSection> orphanedHistorySettings(std::shared_ptr<OrphanedHistoryModel> model) {
  return std::make_unique<OrphanedHistorySettings>(std::move(model));
}

}  // namespace wren::app
