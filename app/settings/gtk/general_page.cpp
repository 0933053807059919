/*
 * Ties the font size slider, the merge picker and the daily note fields to their models, and
 * places the sections it is given below them. A user's change goes from a widget signal to a
 * handler, which updates the model and schedules a save. A model's change comes back through
 * show(), which rewrites the widgets that differ. show() holds showing_ while it does so, and the
 * handlers return early then, so showing a value is not taken for an edit and schedules no save.
 * Sections are not refreshed by show(); they hear only whether a workspace is present.
 */
#include "settings/gtk/general_page.hpp"

#include "settings/general_labels.hpp"

namespace wren::app {

namespace core = wrenfold_core;

namespace {

GtkWidget* entryRow(const char* name, const char* title) {
  GtkWidget* row = adw_entry_row_new();
  gtk_widget_set_name(row, name);
  adw_preferences_row_set_title(ADW_PREFERENCES_ROW(row), title);
  return row;
}

// Sets a field's text only when it differs, so the cursor stays where the user types.
void showText(GtkWidget* field, const std::string& text) {
  if (text != gtk_editable_get_text(GTK_EDITABLE(field))) gtk_editable_set_text(GTK_EDITABLE(field), text.c_str());
}

}  // namespace

// The groups are built before show() runs, because it reads and writes their widgets. The signals
// of three models all lead to the same full show(), which is cheap as unchanged values are left
// alone.
GeneralPage::GeneralPage(const SettingsHost& target, std::vector<std::unique_ptr<SettingsSection>> sections)
    : SettingsPage(PanelState::SettingsTab::general, "General", "emblem-system-symbolic"),
      target_(target),
      sections_(std::move(sections)) {
  addGroup(editorGroup());
  addGroup(dailyNotesGroup());
  for (auto& section : sections_) addGroup(section->group());

  keep(target_.app.appearance().changed.connect([this] { show(); }));
  keep(target_.model.dailyNotes().changed.connect([this] { show(); }));
  keep(target_.model.changed.connect([this] { show(); }));
  // The session is asked at the time of the signal, and the answer is passed to each section,
  // which decides for itself what to do with it.
  keep(target_.model.workspaceOpened.connect([this] {
    const bool hasWorkspace = target_.model.session()->getWorkspaceRoot().has_value();
    for (auto& section : sections_) section->setHasWorkspace(hasWorkspace);
  }));
  show();
}

GtkWidget* GeneralPage::editorGroup() {
  GtkWidget* group = settingsGroup("Editor");

  GtkWidget* sizeRow = adw_action_row_new();
  adw_preferences_row_set_title(ADW_PREFERENCES_ROW(sizeRow), "Font Size");
  fontSize_ = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, kMinFontSize, kMaxFontSize, kFontSizeStep);
  gtk_widget_set_name(fontSize_, general_names::kFontSize);
  gtk_range_set_increments(GTK_RANGE(fontSize_), kFontSizeStep, kFontSizeStep);
  // Whole points only, wherever the pointer lets go.
  gtk_range_set_round_digits(GTK_RANGE(fontSize_), 0);
  gtk_scale_set_draw_value(GTK_SCALE(fontSize_), FALSE);
  gtk_widget_set_size_request(fontSize_, 200, -1);
  gtk_widget_set_valign(fontSize_, GTK_ALIGN_CENTER);
  gtk_accessible_update_property(GTK_ACCESSIBLE(fontSize_), GTK_ACCESSIBLE_PROPERTY_LABEL, "Font Size", -1);
  fontSizeLabel_ = gtk_label_new(nullptr);
  gtk_widget_set_name(fontSizeLabel_, general_names::kFontSizeLabel);
  gtk_widget_add_css_class(fontSizeLabel_, "dim-label");
  // Sizes from 10 to 30 give texts of five characters, such as "14 pt", so the slider beside the
  // label keeps its place as the value changes.
  gtk_label_set_width_chars(GTK_LABEL(fontSizeLabel_), 5);
  adw_action_row_add_suffix(ADW_ACTION_ROW(sizeRow), fontSize_);
  adw_action_row_add_suffix(ADW_ACTION_ROW(sizeRow), fontSizeLabel_);
  connectSignal(fontSize_, "value-changed", G_CALLBACK(+[](GtkRange* range, gpointer self) {
                  static_cast<GeneralPage*>(self)->fontSizeMoved(gtk_range_get_value(range));
                }),
                this);
  adw_preferences_group_add(ADW_PREFERENCES_GROUP(group), sizeRow);

  static const char kMergeTitle[] = "When a file changes on disk while you have unsaved edits";
  // The order of these labels is fixed: show() and mergePicked() take position 0 as automatic and
  // 1 as review.
  mergePicker_ = settingsComboRow(general_names::kOutsideChangeMerge, kMergeTitle,
                                  {"Merge automatically when the changes don\u2019t overlap", "Always let me review"});
  // Zero lifts the limit on lines, so the long title wraps in full.
  adw_action_row_set_title_lines(ADW_ACTION_ROW(mergePicker_), 0);
  gtk_accessible_update_property(GTK_ACCESSIBLE(mergePicker_), GTK_ACCESSIBLE_PROPERTY_LABEL, kMergeTitle, -1);
  connectSignal(mergePicker_, "notify::selected", G_CALLBACK(+[](GObject* row, GParamSpec*, gpointer self) {
                  static_cast<GeneralPage*>(self)->mergePicked(adw_combo_row_get_selected(ADW_COMBO_ROW(row)));
                }),
                this);
  adw_preferences_group_add(ADW_PREFERENCES_GROUP(group), mergePicker_);
  return group;
}

GtkWidget* GeneralPage::dailyNotesGroup() {
  GtkWidget* group = settingsGroup("Daily Notes");
  dailyFolder_ = entryRow(general_names::kDailyFolder, "Folder");
  dailyTemplate_ = entryRow(general_names::kDailyTemplate, "Template Path");
  // One handler serves both fields; it passes the edited widget on so that dailyFieldEdited() can
  // tell them apart.
  for (GtkWidget* field : {dailyFolder_, dailyTemplate_}) {
    connectSignal(field, "changed", G_CALLBACK(+[](GtkEditable* edited, gpointer self) {
                    static_cast<GeneralPage*>(self)->dailyFieldEdited(GTK_WIDGET(edited));
                  }),
                  this);
    adw_preferences_group_add(ADW_PREFERENCES_GROUP(group), field);
  }
  GtkWidget* hint = settingsCaption(
      "Both are relative to the workspace root. The template may use {{date}}, {{date_long}}, {{time}} and {{title}}.");
  // settingsCaption() adds these two classes when no tone is given; without them the hint is shown
  // as ordinary text.
  gtk_widget_remove_css_class(hint, "caption");
  gtk_widget_remove_css_class(hint, "dim-label");
  adw_preferences_group_add(ADW_PREFERENCES_GROUP(group), hint);
  return group;
}

// Safe to call at any time after construction, since it only moves widgets towards the models and
// never the other way.
void GeneralPage::show() {
  showing_ = true;
  const double size = target_.app.appearance().fontSize();
  if (gtk_range_get_value(GTK_RANGE(fontSize_)) != size) gtk_range_set_value(GTK_RANGE(fontSize_), size);
  // The label is read back from the slider, which keeps to its range: a model size of 40 puts the
  // slider at 30 and the label at "30 pt", so the two agree. The model keeps its 40.
  gtk_label_set_text(GTK_LABEL(fontSizeLabel_), fontSizeLabel(gtk_range_get_value(GTK_RANGE(fontSize_))).c_str());
  const guint merge = target_.model.outsideChangeMerge() == core::OutsideChangeMerge::review ? 1 : 0;
  if (adw_combo_row_get_selected(ADW_COMBO_ROW(mergePicker_)) != merge) {
    adw_combo_row_set_selected(ADW_COMBO_ROW(mergePicker_), merge);
  }
  showText(dailyFolder_, target_.model.dailyNotes().folder());
  showText(dailyTemplate_, target_.model.dailyNotes().templatePath());
  showing_ = false;
}

// The label is not touched here; show() writes it.
void GeneralPage::fontSizeMoved(double size) {
  if (showing_) return;
  target_.app.appearance().setFontSize(size);
  schedulePreferencesSave(target_);
}

// Anything above 1 is refused, which includes GTK_INVALID_LIST_POSITION, reported when nothing is
// selected. Choosing the value already in force schedules no save.
void GeneralPage::mergePicked(guint index) {
  if (showing_ || index > 1) return;
  const auto merge = index == 1 ? core::OutsideChangeMerge::review : core::OutsideChangeMerge::automatic;
  if (merge == target_.model.outsideChangeMerge()) return;
  target_.model.setOutsideChangeMerge(merge);
  schedulePreferencesSave(target_);
}

// Runs for each edit of the text, hence a scheduled save and not an immediate one. When a model
// signal then leads to show(), the field already holds the stored text and showText() leaves it
// and the cursor alone.
void GeneralPage::dailyFieldEdited(GtkWidget* field) {
  if (showing_) return;
  const std::string text = gtk_editable_get_text(GTK_EDITABLE(field));
  DailyNotesModel& daily = target_.model.dailyNotes();
  if (field == dailyFolder_) {
    daily.setFolder(text);
  } else {
    daily.setTemplatePath(text);
  }
  schedulePreferencesSave(target_);
}

}  // namespace wren::app
