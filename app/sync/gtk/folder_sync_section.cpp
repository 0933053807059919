/*
 * Builds the folder sync settings once and then refreshes them from the model on each change
 * signal. The switch, "Sync Now", the name field's apply button and a confirmed device removal
 * call the model, and the outcome comes back through show(). While show() writes the switch,
 * showing_ keeps that write from being taken for the user's. The device rows are the one part that
 * is torn down and rebuilt, and only when the list differs from the one shown.
 */
#include "sync/gtk/folder_sync_section.hpp"
#include "platform/gtk_dialogs.hpp"

#include <chrono>

namespace wren::app {
namespace core = wrenfold_core;

namespace {

// Wall clock time in whole seconds, which deviceRows() takes as the present. The list is worked
// out afresh on each show(), not on a timer of this section.
int64_t sectionNowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A wrapping caption line, dimmed unless it is an error.
Gtk::Label* sectionCaption(const char* name, const char* tone) {
  // The label is managed, so the container it is put into owns it; each caller has to add it to
  // one.
  auto* label = Gtk::make_managed<Gtk::Label>();
  label->set_name(name);
  label->set_xalign(0);
  label->set_wrap(true);
  // Breaks inside a word when it must, so a long path or error without spaces cannot force the
  // page wider.
  label->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  label->add_css_class("caption");
  label->add_css_class(tone);
  return label;
}

GtkWidget* sectionActionRow(const char* name, const std::string& title) {
  GtkWidget* row = adw_action_row_new();
  gtk_widget_set_name(row, name);
  // Texts come from the model and the folder's provider: never read as markup.
  adw_preferences_row_set_use_markup(ADW_PREFERENCES_ROW(row), FALSE);
  adw_preferences_row_set_title(ADW_PREFERENCES_ROW(row), title.c_str());
  // Zero lines means no limit, so long titles and subtitles wrap in full instead of being cut off.
  adw_action_row_set_title_lines(ADW_ACTION_ROW(row), 0);
  adw_action_row_set_subtitle_lines(ADW_ACTION_ROW(row), 0);
  return row;
}

}  // namespace

FolderSyncSection::FolderSyncSection(FolderSyncModel& model, std::shared_ptr<core::WrenCoreProtocol> core,
                                     bool hasWorkspace)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 24), model_(model), core_(std::move(core)), hasWorkspace_(hasWorkspace) {
  style_->load_from_data(
      ".wren-device-badge { font-size: 0.8em; padding: 2px 6px; border-radius: 4px;"
      " background-color: alpha(@window_fg_color, 0.15); }");
  Gtk::StyleContext::add_provider_for_display(Gdk::Display::get_default(), style_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  buildSyncGroup();

  devicesGroup_ = adw_preferences_group_new();
  gtk_widget_set_name(devicesGroup_, folder_sync_names::kDevices);
  adw_preferences_group_set_title(ADW_PREFERENCES_GROUP(devicesGroup_), "Devices");
  deviceName_ = adw_entry_row_new();
  gtk_widget_set_name(deviceName_, folder_sync_names::kDeviceName);
  adw_preferences_row_set_title(ADW_PREFERENCES_ROW(deviceName_), "This device's name");
  // With the apply button, the row emits "apply" when the user confirms, so the model gets a
  // finished name and not one per keystroke.
  adw_entry_row_set_show_apply_button(ADW_ENTRY_ROW(deviceName_), TRUE);
  g_signal_connect(deviceName_, "apply", G_CALLBACK(+[](AdwEntryRow* row, gpointer self) {
                     static_cast<FolderSyncSection*>(self)->model_.setDeviceLabel(gtk_editable_get_text(GTK_EDITABLE(row)));
                   }),
                   this);
  // This row stays for the section's lifetime. It is not in deviceRows_, so showDevices() never
  // removes it.
  adw_preferences_group_add(ADW_PREFERENCES_GROUP(devicesGroup_), deviceName_);
  // Not a row: the group shows it below the list, saying beforehand what removal does.
  Gtk::Label* removalEffect = sectionCaption("rt.folderSync.removalEffect", "dim-label");
  removalEffect->set_text(core_->describeDeviceRemovalEffect());
  removalEffect->set_margin_top(6);
  adw_preferences_group_add(ADW_PREFERENCES_GROUP(devicesGroup_), GTK_WIDGET(removalEffect->gobj()));
  gtk_box_append(gobj(), devicesGroup_);

  // Connected after both groups exist, because show() writes to widgets in each of them.
  changed_ = model_.changed.connect([this] { show(); });
  show();
}

FolderSyncSection::~FolderSyncSection() {
  changed_.disconnect();
  // Takes back the display-wide style added in the constructor; otherwise one more would pile up
  // each time the settings are opened.
  Gtk::StyleContext::remove_provider_for_display(Gdk::Display::get_default(), style_);
}

void FolderSyncSection::setHasWorkspace(bool hasWorkspace) {
  hasWorkspace_ = hasWorkspace;
  show();
}

void FolderSyncSection::buildSyncGroup() {
  syncGroup_ = adw_preferences_group_new();
  adw_preferences_group_set_title(ADW_PREFERENCES_GROUP(syncGroup_), "Sync");

  // The title is empty until show() fills it from the model's location.
  locationRow_ = sectionActionRow(folder_sync_names::kLocation, "");
  locationIcon_->set_valign(Gtk::Align::CENTER);
  adw_action_row_add_prefix(ADW_ACTION_ROW(locationRow_), GTK_WIDGET(locationIcon_->gobj()));
  adw_preferences_group_add(ADW_PREFERENCES_GROUP(syncGroup_), locationRow_);

  GtkWidget* sharingRow = sectionActionRow("rt.folderSync.sharingRow", "Share version history through this folder");
  adw_action_row_set_subtitle(ADW_ACTION_ROW(sharingRow),
                              "Your notes sync because the folder syncs — Wrenfold isn't involved and never sees them. "
                              "Version history is the one thing providers don't carry, so this puts it in the folder "
                              "too, as one file per device.");
  sharing_->set_name(folder_sync_names::kSharing);
  sharing_->set_valign(Gtk::Align::CENTER);
  adw_action_row_add_suffix(ADW_ACTION_ROW(sharingRow), GTK_WIDGET(sharing_->gobj()));
  // Makes a press anywhere on the row toggle the switch.
  adw_action_row_set_activatable_widget(ADW_ACTION_ROW(sharingRow), GTK_WIDGET(sharing_->gobj()));
  adw_preferences_group_add(ADW_PREFERENCES_GROUP(syncGroup_), sharingRow);
  sharing_->property_active().signal_changed().connect([this] {
    // show() sets the switch too, which fires this same signal. Without the check, the model's own
    // value would be sent back to it as a choice by the user.
    if (showing_) return;
    model_.setEnabled(sharing_->get_active());
    show();  // a model without a workspace keeps its value: the switch goes back to it
  });

  auto* exchange = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
  exchange->set_margin(12);
  auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
  buttons->set_valign(Gtk::Align::CENTER);
  syncNow_->set_name(folder_sync_names::kSyncNow);
  syncNow_->signal_clicked().connect([this] { model_.sync(core::SyncTrigger::appForegrounded, true); });
  progress_->set_name(folder_sync_names::kProgress);
  buttons->append(*syncNow_);
  buttons->append(*progress_);
  status_ = sectionCaption(folder_sync_names::kStatus, "dim-label");
  error_ = sectionCaption(folder_sync_names::kError, "error");
  exchange->append(*buttons);
  exchange->append(*status_);
  exchange->append(*error_);
  // Unlike the rows above, this one holds its own box of widgets. It is not activatable, so a
  // press beside the button does nothing.
  GtkWidget* exchangeRow = adw_preferences_row_new();
  gtk_list_box_row_set_activatable(GTK_LIST_BOX_ROW(exchangeRow), FALSE);
  gtk_list_box_row_set_child(GTK_LIST_BOX_ROW(exchangeRow), GTK_WIDGET(exchange->gobj()));
  adw_preferences_group_add(ADW_PREFERENCES_GROUP(syncGroup_), exchangeRow);

  gtk_box_append(gobj(), syncGroup_);
}

void FolderSyncSection::show() {
  // Only a new name is written into the field, so what the user is typing stays.
  if (model_.identity() && model_.identity()->label != shownDeviceName_) {
    // Say the field shows "Desk" and the user has typed "Desk 2" without applying it. A change
    // signal still carrying "Desk" equals shownDeviceName_, so the typed text stays; once the
    // model's label is "Desk 2", it differs and is written. This runs before the workspace check,
    // so the name is current even while the section is hidden.
    shownDeviceName_ = model_.identity()->label;
    gtk_editable_set_text(GTK_EDITABLE(deviceName_), shownDeviceName_.c_str());
  }
  set_visible(hasWorkspace_);
  // Returns before showing_ is set, so the flag cannot be left on.
  if (!hasWorkspace_) return;
  // Set until the switch and the other widgets are written. An early return added in between would
  // leave the switch dead to the user.
  showing_ = true;
  const LocationLine line = locationLine(model_.location());
  adw_preferences_row_set_title(ADW_PREFERENCES_ROW(locationRow_), line.text.c_str());
  locationIcon_->set_from_icon_name(line.synced ? "folder-remote-symbolic" : "dialog-warning-symbolic");
  if (line.synced) {
    // The same icon is used for each location, so the class has to be taken off again after a
    // warning.
    locationIcon_->remove_css_class("warning");
  } else {
    locationIcon_->add_css_class("warning");
  }
  sharing_->set_active(model_.isEnabled());
  const bool busy = model_.isBusy();
  syncNow_->set_sensitive(!busy);
  progress_->set_visible(busy);
  // The spinner is stopped as well as hidden, so it does not animate unseen.
  progress_->set_spinning(busy);
  status_->set_visible(model_.statusLine().has_value());
  // An absent text empties the label, so an old message cannot show up again later.
  status_->set_text(model_.statusLine().value_or(""));
  error_->set_visible(model_.errorMessage().has_value());
  error_->set_text(model_.errorMessage().value_or(""));
  showing_ = false;
  showDevices(deviceRows(model_.devices(), sectionNowSeconds()));
}

void FolderSyncSection::showDevices(const std::vector<DeviceRow>& rows) {
  // Set before the comparison, because shownDevices_ starts empty: a first call with no devices
  // equals it and returns below, yet the group must still be hidden.
  gtk_widget_set_visible(devicesGroup_, !rows.empty());
  // An equal list keeps its widgets, so focus and an open confirmation on a row survive unrelated
  // model changes.
  if (rows == shownDevices_) return;
  // Rows are removed through the kept pointers because the group also holds the name field and the
  // removal text, which must stay.
  for (GtkWidget* row : deviceRows_) adw_preferences_group_remove(ADW_PREFERENCES_GROUP(devicesGroup_), row);
  deviceRows_.clear();
  for (const DeviceRow& row : rows) {
    deviceRows_.push_back(deviceRow(row));
    // The new row arrives without an owner, and the group takes it; deviceRows_ only remembers the
    // pointer for the next removal.
    adw_preferences_group_add(ADW_PREFERENCES_GROUP(devicesGroup_), deviceRows_.back());
  }
  shownDevices_ = rows;
}

GtkWidget* FolderSyncSection::deviceRow(const DeviceRow& device) {
  auto* label = Gtk::make_managed<Gtk::Label>(device.label);
  label->set_xalign(0);
  // A long name is shortened at its end, which leaves room for the badge and the remove button.
  label->set_ellipsize(Pango::EllipsizeMode::END);
  auto* heading = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  heading->append(*label);
  if (device.isThisDevice) {
    auto* badge = Gtk::make_managed<Gtk::Label>("This device");
    badge->set_name(folder_sync_names::kThisDeviceBadge);
    badge->set_valign(Gtk::Align::CENTER);
    badge->add_css_class("wren-device-badge");
    heading->append(*badge);
  }
  auto* lastSeen = Gtk::make_managed<Gtk::Label>(device.lastSeen);
  lastSeen->set_xalign(0);
  lastSeen->add_css_class("caption");
  lastSeen->add_css_class("dim-label");
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
  texts->set_hexpand(true);
  texts->append(*heading);
  texts->append(*lastSeen);

  auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  content->set_margin_start(12);
  content->set_margin_end(12);
  content->set_margin_top(8);
  content->set_margin_bottom(8);
  content->append(*texts);
  // This device gets a badge instead of a button, so it cannot be removed from here.
  if (!device.isThisDevice) {
    auto* remove = Gtk::make_managed<Gtk::Button>();
    remove->set_name(folder_sync_names::kRemoveDevice);
    remove->set_icon_name("user-trash-symbolic");
    remove->set_tooltip_text(device.removeLabel);
    // The button shows only an icon, so screen readers need the label given here. The -1 ends the
    // property list.
    gtk_accessible_update_property(GTK_ACCESSIBLE(remove->gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                   device.removeLabel.c_str(), -1);
    remove->add_css_class("flat");
    remove->add_css_class("error");
    remove->set_valign(Gtk::Align::CENTER);
    // Asked first, in the core's own words for what removal does.
    remove->signal_clicked().connect([this, remove, id = device.id, label = device.label] {
      confirmFrom(*remove, "Remove " + label + "?", core_->describeDeviceRemovalEffect(), "Remove", [this, id] {
        const std::string forgotten = id;  // the row, and this slot, go with the device
        model_.forgetDevice(forgotten);
      });
    });
    content->append(*remove);
  }

  GtkWidget* row = adw_preferences_row_new();
  gtk_widget_set_name(row, folder_sync_names::kDeviceRow);
  adw_preferences_row_set_use_markup(ADW_PREFERENCES_ROW(row), FALSE);
  // The visible text is drawn by the labels in `content`; the title only names the row.
  adw_preferences_row_set_title(ADW_PREFERENCES_ROW(row), device.label.c_str());
  gtk_list_box_row_set_activatable(GTK_LIST_BOX_ROW(row), FALSE);
  gtk_list_box_row_set_child(GTK_LIST_BOX_ROW(row), GTK_WIDGET(content->gobj()));
  return row;
}

}  // namespace wren::app
