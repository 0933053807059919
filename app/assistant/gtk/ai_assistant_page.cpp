/*
 * Builds the widgets of the assistant's settings tab once and then keeps them in step with
 * AiSettingsModel. An edit goes from a widget's signal to the model; the model's changed signal
 * leads back to show, which writes a fresh view onto the widgets. Setting a widget from code emits
 * the same signals as a user's edit, so show raises showing_ around its writes and the edit
 * handlers do nothing meanwhile. The widgets must exist before the first show, so the constructor
 * builds both groups first.
 */
#include "assistant/gtk/ai_assistant_page.hpp"

namespace wren::app {

namespace {

// Sets a field's text only when it differs, so the cursor stays where the user types.
void showAiFieldText(GtkWidget* field, const std::string& text) {
  if (text != gtk_editable_get_text(GTK_EDITABLE(field))) gtk_editable_set_text(GTK_EDITABLE(field), text.c_str());
}

void labelAiWidget(GtkWidget* widget, const char* label) {
  gtk_accessible_update_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL, label, -1);
}

// The array only borrows the items' characters and must end in a null pointer; gtk_string_list_new
// copies the strings. The caller owns the returned list.
GtkStringList* aiLabelList(const std::vector<std::string>& items) {
  std::vector<const char*> strings;
  for (const auto& item : items) strings.push_back(item.c_str());
  strings.push_back(nullptr);
  return gtk_string_list_new(strings.data());
}

// No index becomes GTK's invalid position, which leaves a combo row with nothing selected; index 2
// becomes position 2.
guint aiListPosition(const std::optional<size_t>& index) {
  return index ? static_cast<guint>(*index) : GTK_INVALID_LIST_POSITION;
}

}  // namespace

// The model is made before the body runs, because configurationGroup reads its providers. Both
// save callbacks hold their own copy of `target`, so they do not depend on the caller's reference.
AiAssistantPage::AiAssistantPage(const SettingsHost& target, std::shared_ptr<AiAssistantModel> assistant, AiKey& aiKey)
    : SettingsPage(PanelState::SettingsTab::aiAssistant, "AI Assistant", "starred-symbolic"),
      model_(std::make_unique<AiSettingsModel>(
          std::move(assistant), aiKey,
          AiSettingsModel::Saves{[target] { savePreferences(target); }, [target] { schedulePreferencesSave(target); }})) {
  addGroup(configurationGroup());
  GtkWidget* noteGroup = settingsGroup(nullptr);
  GtkWidget* note = settingsCaption(ai_settings_text::kServerNote);
  gtk_widget_set_name(note, "rt.settings.ai.serverNote");
  gtk_widget_set_margin_top(note, 10);
  adw_preferences_group_add(ADW_PREFERENCES_GROUP(noteGroup), note);
  addGroup(noteGroup);

  keep(model_->changed.connect([this] { show(); }));
  // Each time the tab comes on screen its models are asked for again.
  connectSignal(widget(), "map", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                  static_cast<AiAssistantPage*>(self)->model_->shown();
                }),
                this);
  // Fills the widgets now, since the changed signal only covers later changes.
  show();
}

GtkWidget* AiAssistantPage::configurationGroup() {
  GtkWidget* group = settingsGroup("AI Configuration");

  // The provider list is put in once here; show later moves only the selection.
  provider_ = settingsComboRow(ai_settings_names::kProvider, "Provider", model_->view().providers);
  labelAiWidget(provider_, "Provider");
  connectSignal(provider_, "notify::selected", G_CALLBACK(+[](GObject* row, GParamSpec*, gpointer data) {
                  auto* self = static_cast<AiAssistantPage*>(data);
                  const guint picked = adw_combo_row_get_selected(ADW_COMBO_ROW(row));
                  // The invalid position means nothing is selected, so it must not reach the model
                  // as an index.
                  if (!self->showing_ && picked != GTK_INVALID_LIST_POSITION) self->model_->chooseProvider(picked);
                }),
                this);
  adw_preferences_group_add(ADW_PREFERENCES_GROUP(group), provider_);

  endpoint_ = adw_entry_row_new();
  gtk_widget_set_name(endpoint_, ai_settings_names::kEndpoint);
  adw_preferences_row_set_title(ADW_PREFERENCES_ROW(endpoint_), "Endpoint URL");
  labelAiWidget(endpoint_, "Endpoint URL");
  connectSignal(endpoint_, "changed", G_CALLBACK(+[](GtkEditable* field, gpointer data) {
                  auto* self = static_cast<AiAssistantPage*>(data);
                  if (!self->showing_) self->model_->editEndpoint(gtk_editable_get_text(field));
                }),
                this);
  adw_preferences_group_add(ADW_PREFERENCES_GROUP(group), endpoint_);

  plainHttp_ = adw_action_row_new();
  gtk_widget_set_name(plainHttp_, ai_settings_names::kPlainHttp);
  adw_preferences_row_set_title(ADW_PREFERENCES_ROW(plainHttp_), ai_settings_text::kPlainHttp);
  // Zero lifts the line limit, so the warning can wrap instead of being cut off.
  adw_action_row_set_title_lines(ADW_ACTION_ROW(plainHttp_), 0);
  adw_action_row_add_prefix(ADW_ACTION_ROW(plainHttp_), gtk_image_new_from_icon_name("dialog-warning-symbolic"));
  gtk_widget_add_css_class(plainHttp_, "warning");
  adw_preferences_group_add(ADW_PREFERENCES_GROUP(group), plainHttp_);

  adw_preferences_group_add(ADW_PREFERENCES_GROUP(group), modelRow());
  addKeyArea(group);
  return group;
}

GtkWidget* AiAssistantPage::modelRow() {
  // Starts empty; showModels puts in the names once the view has them.
  modelRow_ = settingsComboRow(ai_settings_names::kModel, "Model Name", {});
  labelAiWidget(modelRow_, "Model Name");
  connectSignal(modelRow_, "notify::selected", G_CALLBACK(+[](GObject* row, GParamSpec*, gpointer data) {
                  auto* self = static_cast<AiAssistantPage*>(data);
                  const guint picked = adw_combo_row_get_selected(ADW_COMBO_ROW(row));
                  if (!self->showing_ && picked != GTK_INVALID_LIST_POSITION) self->model_->chooseModel(picked);
                }),
                this);

  refresh_ = gtk_button_new_from_icon_name("view-refresh-symbolic");
  gtk_widget_set_name(refresh_, ai_settings_names::kRefresh);
  gtk_widget_add_css_class(refresh_, "flat");
  gtk_widget_set_valign(refresh_, GTK_ALIGN_CENTER);
  gtk_widget_set_tooltip_text(refresh_, "Refresh Models");
  labelAiWidget(refresh_, "Refresh Models");
  connectSignal(refresh_, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) {
                  static_cast<AiAssistantPage*>(self)->model_->refreshModels();
                }),
                this);
  fetching_ = gtk_spinner_new();
  gtk_widget_set_name(fetching_, ai_settings_names::kFetching);
  adw_action_row_add_suffix(ADW_ACTION_ROW(modelRow_), fetching_);
  adw_action_row_add_suffix(ADW_ACTION_ROW(modelRow_), refresh_);
  return modelRow_;
}

// Visibility is left to showKey, which the show at the end of the constructor reaches.
void AiAssistantPage::addKeyArea(GtkWidget* group) {
  key_ = adw_password_entry_row_new();
  gtk_widget_set_name(key_, ai_settings_names::kKey);
  adw_preferences_row_set_title(ADW_PREFERENCES_ROW(key_), "Enter API Key");
  labelAiWidget(key_, "Enter API Key");
  connectSignal(key_, "changed", G_CALLBACK(+[](GtkEditable* field, gpointer data) {
                  auto* self = static_cast<AiAssistantPage*>(data);
                  if (!self->showing_) self->model_->editKey(gtk_editable_get_text(field));
                }),
                this);

  adw_preferences_group_add(ADW_PREFERENCES_GROUP(group), key_);

  // The status line and the kept-key caption stand below the rows, so right below the field.
  keyStatus_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
  gtk_widget_set_name(keyStatus_, ai_settings_names::kKeyStatusLine);
  keyStatusIcon_ = gtk_image_new_from_icon_name("emblem-ok-symbolic");
  gtk_widget_set_name(keyStatusIcon_, ai_settings_names::kKeyStatusIcon);
  gtk_widget_add_css_class(keyStatusIcon_, "success");
  keyStatusText_ = settingsCaption("");
  gtk_widget_set_margin_top(keyStatusText_, 0);
  gtk_widget_set_name(keyStatusText_, ai_settings_names::kKeyStatus);
  gtk_box_append(GTK_BOX(keyStatus_), keyStatusIcon_);
  gtk_box_append(GTK_BOX(keyStatus_), keyStatusText_);
  keyKept_ = settingsCaption(ai_settings_text::kKeyKeptNotSent);
  gtk_widget_set_name(keyKept_, ai_settings_names::kKeyKept);
  gtk_widget_set_margin_top(keyStatus_, 6);
  adw_preferences_group_add(ADW_PREFERENCES_GROUP(group), keyStatus_);
  adw_preferences_group_add(ADW_PREFERENCES_GROUP(group), keyKept_);
}

void AiAssistantPage::show() {
  // One copy of the view serves the whole pass, so all rows show the same state.
  const AiSettingsView view = model_->view();
  // From here to the reset below, signals raised by these writes are not taken as edits. They run
  // synchronously, so a plain flag is enough; an early return in between would leave later user
  // edits ignored.
  showing_ = true;
  const guint provider = aiListPosition(view.selectedProvider);
  if (adw_combo_row_get_selected(ADW_COMBO_ROW(provider_)) != provider) {
    adw_combo_row_set_selected(ADW_COMBO_ROW(provider_), provider);
  }
  adw_action_row_set_subtitle(ADW_ACTION_ROW(provider_), view.local ? ai_settings_text::kLocalNote : "");
  showAiFieldText(endpoint_, view.endpoint);
  gtk_widget_set_visible(plainHttp_, view.plainHttpWarning);
  showModels(view);
  showKey(view);
  showing_ = false;
}

void AiAssistantPage::showModels(const AiSettingsView& view) {
  if (view.models != shownModels_) {
    GtkStringList* list = aiLabelList(view.models);
    adw_combo_row_set_model(ADW_COMBO_ROW(modelRow_), G_LIST_MODEL(list));
    // The row holds its own reference, so the one from aiLabelList is given back.
    g_object_unref(list);
    shownModels_ = view.models;
  }
  // Comes after the list change, because replacing the list can move the selection and the
  // position counts in the new list.
  const guint selected = aiListPosition(view.selectedModel);
  if (adw_combo_row_get_selected(ADW_COMBO_ROW(modelRow_)) != selected) {
    adw_combo_row_set_selected(ADW_COMBO_ROW(modelRow_), selected);
  }
  // Button and spinner are opposites: with canRefresh false the button is greyed out and the
  // spinner shows and turns.
  gtk_widget_set_sensitive(refresh_, view.canRefresh);
  gtk_widget_set_visible(fetching_, !view.canRefresh);
  gtk_spinner_set_spinning(GTK_SPINNER(fetching_), !view.canRefresh);
}

// At most one of the field and the kept-key caption is visible; a key area that is neither hides
// both, along with the status line.
void AiAssistantPage::showKey(const AiSettingsView& view) {
  using KeyArea = AiSettingsView::KeyArea;
  using KeyStatus = AiSettingsView::KeyStatus;
  const bool field = view.keyArea == KeyArea::field;
  gtk_widget_set_visible(key_, field);
  gtk_widget_set_visible(keyStatus_, field);
  gtk_widget_set_visible(keyKept_, view.keyArea == KeyArea::keptNotSent);
  // A hidden field keeps its old text and gets the view's key when it is shown again.
  if (field) showAiFieldText(key_, view.key);

  gtk_label_set_text(GTK_LABEL(keyStatusText_), keyStatusText(view.keyStatus));
  gtk_widget_set_visible(keyStatusIcon_, view.keyStatus == KeyStatus::saved);
  const bool failed = view.keyStatus == KeyStatus::notStored || view.keyStatus == KeyStatus::notRemoved;
  // notStored and notRemoved give error, missing gives warning, and others such as saved give
  // null, which turns into dim-label below.
  const char* tone = failed ? "error" : view.keyStatus == KeyStatus::missing ? "warning" : nullptr;
  // All three go first, or a class from an earlier status would stay next to the new one.
  for (const char* style : {"error", "warning", "dim-label"}) gtk_widget_remove_css_class(keyStatusText_, style);
  gtk_widget_add_css_class(keyStatusText_, tone ? tone : "dim-label");
}

}  // namespace wren::app
