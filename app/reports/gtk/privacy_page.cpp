/*
 * Builds the settings page for crash reporting and feedback and ties its widgets to the two
 * app-wide report models. The constructor makes both groups, subscribes to the models and then
 * fills the widgets through show(). An edit goes from a GTK signal to a handler, which updates the
 * model and then asks for the preferences to be saved; the model's change signal leads back to
 * show(). The showing_ flag marks the page's own writes, so that they are neither stored nor saved
 * as the user's edits.
 */
#include "reports/gtk/privacy_page.hpp"

namespace wren::app {

namespace {

// The row is returned with a floating reference, which the preferences group takes over when the
// row is added to it.
GtkWidget* privacyEntryRow(const char* name, const char* title) {
  GtkWidget* row = adw_entry_row_new();
  gtk_widget_set_name(row, name);
  adw_preferences_row_set_title(ADW_PREFERENCES_ROW(row), title);
  return row;
}

// Sets a field's text only when it differs, so the cursor stays where the user types.
void showPrivacyText(GtkWidget* field, const std::string& text) {
  if (text != gtk_editable_get_text(GTK_EDITABLE(field))) gtk_editable_set_text(GTK_EDITABLE(field), text.c_str());
}

}  // namespace

PrivacyPage::PrivacyPage(const SettingsHost& target, AppReports& reports)
    : SettingsPage(PanelState::SettingsTab::privacy, "Privacy", "security-high-symbolic"),
      target_(target),
      reports_(reports) {
  // The groups come first because show() uses the widgets they create, and it can be called as
  // soon as the signals below are connected.
  addGroup(telemetryGroup());
  addGroup(feedbackGroup());
  keep(reports_.telemetry()->changed.connect([this] { show(); }));
  keep(reports_.feedback()->changed.connect([this] { show(); }));
  // The signals tell only of later changes, so the current values are put on the widgets once by
  // hand.
  show();
}

GtkWidget* PrivacyPage::telemetryGroup() {
  GtkWidget* group = settingsGroup("Telemetry");
  GtkWidget* row = adw_action_row_new();
  adw_preferences_row_set_title(ADW_PREFERENCES_ROW(row), "Enable Crash Reporting");
  crashReporting_ = gtk_switch_new();
  gtk_widget_set_name(crashReporting_, privacy_names::kCrashReporting);
  gtk_widget_set_valign(crashReporting_, GTK_ALIGN_CENTER);
  // The visible title belongs to the row, not the switch, so the switch gets its own label for
  // screen readers. The -1 ends the property list.
  gtk_accessible_update_property(GTK_ACCESSIBLE(crashReporting_), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 "Enable Crash Reporting", -1);
  adw_action_row_add_suffix(ADW_ACTION_ROW(row), crashReporting_);
  // A click anywhere on the row now works the switch.
  adw_action_row_set_activatable_widget(ADW_ACTION_ROW(row), crashReporting_);
  // "notify::active" also fires when show() sets the switch from code, which is why the handler it
  // calls checks showing_. The lambda captures nothing, as a C callback requires; the page arrives
  // as the user data.
  connectSignal(crashReporting_, "notify::active", G_CALLBACK(+[](GObject* toggle, GParamSpec*, gpointer self) {
                  static_cast<PrivacyPage*>(self)->crashReportingSwitched(gtk_switch_get_active(GTK_SWITCH(toggle)));
                }),
                this);
  adw_preferences_group_add(ADW_PREFERENCES_GROUP(group), row);
  adw_preferences_group_add(ADW_PREFERENCES_GROUP(group),
                            settingsCaption("When enabled, Wrenfold will prompt you to send crash reports when a "
                                            "critical error occurs. Reports do not contain any Markdown content."));

  telemetryEndpoint_ = privacyEntryRow(privacy_names::kTelemetryEndpoint, "Telemetry Endpoint");
  connectSignal(telemetryEndpoint_, "changed", G_CALLBACK(+[](GtkEditable* edited, gpointer self) {
                  static_cast<PrivacyPage*>(self)->endpointEdited(GTK_WIDGET(edited));
                }),
                this);
  adw_preferences_group_add(ADW_PREFERENCES_GROUP(group), telemetryEndpoint_);

  // Nothing stops or crashes: a made-up error takes the path a real one would.
  simulateCrash_ = gtk_button_new_with_label("Simulate Crash");
  gtk_widget_set_name(simulateCrash_, privacy_names::kSimulateCrash);
  gtk_widget_add_css_class(simulateCrash_, "destructive-action");
  gtk_widget_set_halign(simulateCrash_, GTK_ALIGN_START);
  gtk_widget_set_margin_top(simulateCrash_, 4 + 6);
  // reportError() does nothing while prompting is off, and show() hides the button then. There is
  // no stack trace to pass.
  connectSignal(simulateCrash_, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) {
                  static_cast<PrivacyPage*>(self)->reports_.telemetry()->reportError(
                      "SimulatedCrash", "This is a test crash triggered from Settings.", std::nullopt);
                }),
                this);
  adw_preferences_group_add(ADW_PREFERENCES_GROUP(group), simulateCrash_);
  return group;
}

GtkWidget* PrivacyPage::feedbackGroup() {
  GtkWidget* group = settingsGroup("Feedback");
  feedbackEndpoint_ = privacyEntryRow(privacy_names::kFeedbackEndpoint, "Feedback Endpoint");
  // Both endpoint rows share one handler and pass themselves along, so that it can tell which
  // field was edited.
  connectSignal(feedbackEndpoint_, "changed", G_CALLBACK(+[](GtkEditable* edited, gpointer self) {
                  static_cast<PrivacyPage*>(self)->endpointEdited(GTK_WIDGET(edited));
                }),
                this);
  adw_preferences_group_add(ADW_PREFERENCES_GROUP(group), feedbackEndpoint_);
  adw_preferences_group_add(ADW_PREFERENCES_GROUP(group),
                            settingsCaption("Where Send Feedback posts. Only what you type in that sheet, plus your "
                                            "app version and platform, is sent. Clear this field to disable sending."));
  return group;
}

// Copies both models onto the widgets, writing only what differs. The flag has to be cleared again
// on every way out, or later edits by the user would be ignored.
void PrivacyPage::show() {
  showing_ = true;
  const TelemetryModel& telemetry = *reports_.telemetry();
  const bool enabled = telemetry.telemetryPromptEnabled();
  if (gtk_switch_get_active(GTK_SWITCH(crashReporting_)) != enabled) {
    gtk_switch_set_active(GTK_SWITCH(crashReporting_), enabled);
  }
  // Hiding keeps the widgets, so the endpoint text below is updated even while its row is out of
  // sight. The feedback endpoint does not depend on the switch.
  gtk_widget_set_visible(telemetryEndpoint_, enabled);
  gtk_widget_set_visible(simulateCrash_, enabled);
  showPrivacyText(telemetryEndpoint_, telemetry.telemetryEndpoint());
  showPrivacyText(feedbackEndpoint_, reports_.feedback()->feedbackEndpoint());
  showing_ = false;
}

void PrivacyPage::crashReportingSwitched(bool enabled) {
  if (showing_) return;
  // The model comes first because the save is given only the host, not the new value. The setter
  // emits "changed" before it returns, so show() runs inside this call; it finds the switch
  // already right and the round ends there.
  reports_.telemetry()->setTelemetryPromptEnabled(enabled);
  savePreferences(target_);
}

void PrivacyPage::endpointEdited(GtkWidget* field) {
  if (showing_) return;
  // Copied because GTK owns the returned text and may free it once the field changes, and the
  // setters below can lead back into show().
  const std::string text = gtk_editable_get_text(GTK_EDITABLE(field));
  // The handler is connected to just two fields, so whatever is not the telemetry row is the
  // feedback row.
  if (field == telemetryEndpoint_) {
    reports_.telemetry()->setTelemetryEndpoint(text);
  } else {
    reports_.feedback()->setFeedbackEndpoint(text);
  }
  schedulePreferencesSave(target_);
}

}  // namespace wren::app
