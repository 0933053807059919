// The settings page's folder sync section: where the workspace folder lives, the switch that
// shares version history through it, "Sync Now" with the last outcome, and the devices that
// published into the folder, each but this one removable. Shows nothing without a workspace.
#pragma once

#include <adwaita.h>
#include <gtkmm.h>

#include <memory>
#include <string>

#include "sync/folder_sync_model.hpp"
#include "sync/folder_sync_section_rows.hpp"

namespace wren::app {

namespace folder_sync_names {
inline constexpr char kLocation[] = "rt.folderSync.location";
inline constexpr char kSharing[] = "rt.folderSync.sharing";
inline constexpr char kSyncNow[] = "rt.folderSync.syncNow";
inline constexpr char kProgress[] = "rt.folderSync.progress";
inline constexpr char kStatus[] = "rt.folderSync.status";
inline constexpr char kError[] = "rt.folderSync.error";
inline constexpr char kDevices[] = "rt.folderSync.devices";
inline constexpr char kDeviceName[] = "rt.folderSync.deviceName";
inline constexpr char kDeviceRow[] = "rt.folderSync.device";
inline constexpr char kThisDeviceBadge[] = "rt.folderSync.thisDevice";
inline constexpr char kRemoveDevice[] = "rt.folderSync.removeDevice";
}  // namespace folder_sync_names

class FolderSyncSection : public Gtk::Box {
 public:
  FolderSyncSection(FolderSyncModel& model, std::shared_ptr<wrenfold_core::WrenCoreProtocol> core,
                    bool hasWorkspace);
  ~FolderSyncSection() override;

  void setHasWorkspace(bool hasWorkspace);

 private:
  void buildSyncGroup();
  void show();
  void showDevices(const std::vector<DeviceRow>& rows);
  GtkWidget* deviceRow(const DeviceRow& row);

  FolderSyncModel& model_;
  std::shared_ptr<wrenfold_core::WrenCoreProtocol> core_;
  bool hasWorkspace_;
  bool showing_ = false;  // set while the model's state is put on the widgets, so they do not call it back

  // Owned by the widget tree under this box.
  GtkWidget* syncGroup_ = nullptr;
  GtkWidget* devicesGroup_ = nullptr;
  GtkWidget* deviceName_ = nullptr;
  std::string shownDeviceName_;
  GtkWidget* locationRow_ = nullptr;
  Gtk::Image* locationIcon_ = Gtk::make_managed<Gtk::Image>();
  Gtk::Switch* sharing_ = Gtk::make_managed<Gtk::Switch>();
  Gtk::Button* syncNow_ = Gtk::make_managed<Gtk::Button>("Sync Now");
  Gtk::Spinner* progress_ = Gtk::make_managed<Gtk::Spinner>();
  Gtk::Label* status_ = Gtk::make_managed<Gtk::Label>();
  Gtk::Label* error_ = Gtk::make_managed<Gtk::Label>();
  std::vector<GtkWidget*> deviceRows_;
  std::vector<DeviceRow> shownDevices_;
  Glib::RefPtr<Gtk::CssProvider> style_ = Gtk::CssProvider::create();
  sigc::connection changed_;
};

}  // namespace wren::app
