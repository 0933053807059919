#include "settings/gtk/settings_section.hpp"
#include "sync/gtk/folder_sync_section.hpp"

namespace wren::app {

namespace {

class FolderSyncSettings : public SettingsSection {
 public:
  FolderSyncSettings(FolderSyncModel& model, std::shared_ptr<wrenfold_core::WrenCoreProtocol> core, bool hasWorkspace)
      : section_(Gtk::make_managed<FolderSyncSection>(model, std::move(core), hasWorkspace)) {
    // The section is a column of its own groups; it stands below the list of a titleless group.
    group_ = settingsGroupHosting(GTK_WIDGET(section_->gobj()));
  }
  GtkWidget* group() override { return group_; }
  void setHasWorkspace(bool hasWorkspace) override { section_->setHasWorkspace(hasWorkspace); }

 private:
  static GtkWidget* settingsGroupHosting(GtkWidget* child) {
    GtkWidget* group = adw_preferences_group_new();
    adw_preferences_group_add(ADW_PREFERENCES_GROUP(group), child);
    return group;
  }

  FolderSyncSection* section_;  // owned by the group
  GtkWidget* group_;
};

}  // namespace

std::vector<std::unique_ptr<SettingsSection>> hostedGeneralSections(const SettingsTarget& target) {
  const bool hasWorkspace = target.model.session()->getWorkspaceRoot().has_value();
  std::vector<std::unique_ptr<SettingsSection>> sections;
  // The encryption section stands first, once the window has its model.
  if (target.folderSync) {
    sections.push_back(std::make_unique<FolderSyncSettings>(*target.folderSync, target.model.core(), hasWorkspace));
  }
  // The git-remote section follows folder sync.
  return sections;
}

}  // namespace wren::app
