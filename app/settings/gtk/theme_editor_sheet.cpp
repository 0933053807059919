/*
 * Edits a theme in a window whose widgets mirror one ThemeEditorModel. Widget callbacks pass edits
 * to the model; its changed signal runs show(), which writes the model's state back into the
 * widgets with showing_ set, so that those writes are not taken for new edits. The builder methods
 * store the widget pointers that show() reads, so they must run before it. The sheet is created
 * with new and deletes itself in close(), which is reached from the window's close request, its
 * unrealize, Cancel, and a successful save or delete.
 */
#include "settings/gtk/theme_editor_sheet.hpp"

#include <adwaita.h>

#include "platform/dialog_window.hpp"
#include "platform/gtk_dialogs.hpp"
#include "settings/gtk/signal_handlers.hpp"
#include "support/hex_color.hpp"
#include "settings/theme_editor_model.hpp"

namespace wren::app {


namespace {

// Makes a wrapping label without text, which show() fills later. `tone` is a CSS class and must
// not be null, since its first character is read; an empty one adds no class.
GtkWidget* sheetLabel(const char* name, const char* tone) {
  GtkWidget* label = gtk_label_new(nullptr);
  gtk_widget_set_name(label, name);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_label_set_wrap(GTK_LABEL(label), TRUE);
  gtk_widget_set_margin_top(label, 6);
  if (*tone) gtk_widget_add_css_class(label, tone);
  return label;
}

// A missing text hides the label. A text that is present but empty would still leave a blank label
// standing, which is why show() turns an empty warning list into nullopt.
void showOptional(GtkWidget* label, const std::optional<std::string>& text) {
  gtk_widget_set_visible(label, text.has_value());
  if (text) gtk_label_set_text(GTK_LABEL(label), text->c_str());
}

GdkRGBA toGdk(const Rgba& c) {
  return GdkRGBA{static_cast<float>(c.red), static_cast<float>(c.green), static_cast<float>(c.blue), static_cast<float>(c.alpha)};
}

class ThemeEditorSheet {
 public:
  // The save callback holds `app` by reference, so `app` has to outlive the sheet. The window part
  // is moved into that callback, which passes it to each save of the preferences.
  ThemeEditorSheet(GtkWindow* parent, AppModel& app, PreferencesModel::WindowPart window)
      : model_(app, [&app, window = std::move(window)] { PreferencesModel::of(app).save(window); }),
        window_(gtk_window_new()) {
    gtk_widget_set_name(window_, theme_editor_names::kSheet);
    gtk_window_set_title(GTK_WINDOW(window_), "Theme Editor");
    attachDialog(GTK_WINDOW(window_), parent);
    gtk_window_set_default_size(GTK_WINDOW(window_), 520, 680);
    gtk_widget_set_size_request(window_, 480, 560);

    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    GtkWidget* page = adw_preferences_page_new();
    gtk_widget_set_vexpand(page, TRUE);
    adw_preferences_page_add(ADW_PREFERENCES_PAGE(page), ADW_PREFERENCES_GROUP(modeGroup()));
    for (const ThemeFieldGroup& group : themeFieldGroups()) {
      adw_preferences_page_add(ADW_PREFERENCES_PAGE(page), ADW_PREFERENCES_GROUP(colourGroup(group)));
    }
    adw_preferences_page_add(ADW_PREFERENCES_PAGE(page), ADW_PREFERENCES_GROUP(shareGroup()));
    adw_preferences_page_add(ADW_PREFERENCES_PAGE(page), ADW_PREFERENCES_GROUP(saveGroup()));
    gtk_box_append(GTK_BOX(column), page);
    gtk_box_append(GTK_BOX(column), gtk_separator_new(GTK_ORIENTATION_HORIZONTAL));
    gtk_box_append(GTK_BOX(column), buttonRow());
    gtk_window_set_child(GTK_WINDOW(window_), column);

    // TRUE stops GTK's own handling, which would destroy the window: by then close() has deleted
    // the sheet, and the destructor has destroyed the window.
    handlers_.connect(window_, "close-request", G_CALLBACK(+[](GtkWindow*, gpointer self) {
                        static_cast<ThemeEditorSheet*>(self)->close();
                        return TRUE;
                      }),
                      this);
    // Destroyed from outside (with the settings window): this goes with it.
    handlers_.connect(window_, "unrealize", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                        auto* sheet = static_cast<ThemeEditorSheet*>(self);
                        // Set before close(), because the destructor reads it to leave out a
                        // second gtk_window_destroy on a window already being torn down.
                        sheet->destroyed_ = true;
                        sheet->close();
                      }),
                      this);
    changed_ = model_.changed.connect([this] { show(); });
    show();
    gtk_window_present(GTK_WINDOW(window_));
  }

  // The order matters: handlers go while the widgets they are attached to still exist. Were they
  // still connected, gtk_window_destroy would unrealize the window, run close() again and delete
  // the sheet twice.
  ~ThemeEditorSheet() {
    changed_.disconnect();
    handlers_.disconnectAll();
    if (!destroyed_) gtk_window_destroy(GTK_WINDOW(window_));
  }

  GtkWindow* window() const { return GTK_WINDOW(window_); }

 private:
  // Every way out but a save or a delete puts the app's own theme back.
  void close() {
    // A successful save or delete ends here too, so this call also follows a commit. It comes
    // before the delete because the model is a member of the sheet.
    model_.closeWithoutCommit();
    delete this;
  }

  GtkWidget* modeGroup() {
    GtkWidget* group = adw_preferences_group_new();
    GtkWidget* row = adw_action_row_new();
    adw_preferences_row_set_title(ADW_PREFERENCES_ROW(row), "Mode");
    GtkWidget* segments = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_set_name(segments, theme_editor_names::kMode);
    gtk_widget_add_css_class(segments, "linked");
    gtk_widget_set_valign(segments, GTK_ALIGN_CENTER);
    light_ = gtk_toggle_button_new_with_label("Light");
    dark_ = gtk_toggle_button_new_with_label("Dark");
    gtk_widget_set_name(light_, "rt.theme.mode.light");
    gtk_widget_set_name(dark_, "rt.theme.mode.dark");
    gtk_toggle_button_set_group(GTK_TOGGLE_BUTTON(dark_), GTK_TOGGLE_BUTTON(light_));
    for (GtkWidget* segment : {light_, dark_}) {
      gtk_box_append(GTK_BOX(segments), segment);
      handlers_.connect(segment, "toggled", G_CALLBACK(+[](GtkToggleButton* button, gpointer self) {
                          auto* sheet = static_cast<ThemeEditorSheet*>(self);
                          // A switch sends "toggled" from both buttons. Going from Light to Dark,
                          // the Light button arrives inactive and is dropped, while the Dark
                          // button arrives active and calls setDark(true), so the model is told
                          // once.
                          if (sheet->showing_ || !gtk_toggle_button_get_active(button)) return;
                          sheet->model_.setDark(GTK_WIDGET(button) == sheet->dark_);
                        }),
                        this);
    }
    adw_action_row_add_suffix(ADW_ACTION_ROW(row), segments);
    adw_preferences_group_add(ADW_PREFERENCES_GROUP(group), row);
    return group;
  }

  // Builds a titled group with a row and a colour button per field, and records each pair in
  // wells_ for show() to refill. Both wells_ and the button's data keep the plain field pointer,
  // so the fields have to outlive the sheet.
  GtkWidget* colourGroup(const ThemeFieldGroup& fields) {
    GtkWidget* group = adw_preferences_group_new();
    adw_preferences_group_set_title(ADW_PREFERENCES_GROUP(group), fields.name.c_str());
    for (const ThemeField* field : fields.fields) {
      GtkWidget* row = adw_action_row_new();
      adw_preferences_row_set_title(ADW_PREFERENCES_ROW(row), field->name);
      GtkWidget* well = gtk_color_button_new();
      gtk_widget_set_name(well, (std::string(theme_editor_names::kWellPrefix) + field->id).c_str());
      gtk_widget_set_valign(well, GTK_ALIGN_CENTER);
      gtk_color_chooser_set_use_alpha(GTK_COLOR_CHOOSER(well), field->allowsOpacity);
      const std::string label = fields.name + ", " + field->name;
      gtk_accessible_update_property(GTK_ACCESSIBLE(well), GTK_ACCESSIBLE_PROPERTY_LABEL, label.c_str(), -1);
      // The wells share one callback; this data tells wellPicked() which field the button edits.
      g_object_set_data(G_OBJECT(well), "wren-theme-field", const_cast<ThemeField*>(field));
      // GTK sends "color-set" only when the user picks a colour, not for
      // gtk_color_chooser_set_rgba, so this path needs no showing_ test.
      handlers_.connect(well, "color-set", G_CALLBACK(+[](GtkColorButton* button, gpointer self) {
                          static_cast<ThemeEditorSheet*>(self)->wellPicked(GTK_WIDGET(button));
                        }),
                        this);
      adw_action_row_add_suffix(ADW_ACTION_ROW(row), well);
      adw_action_row_set_activatable_widget(ADW_ACTION_ROW(row), well);
      adw_preferences_group_add(ADW_PREFERENCES_GROUP(group), row);
      wells_.emplace_back(well, field);
    }
    return group;
  }

  GtkWidget* shareGroup() {
    GtkWidget* group = adw_preferences_group_new();
    adw_preferences_group_set_title(ADW_PREFERENCES_GROUP(group), "Theme String");
    GtkWidget* scroller = gtk_scrolled_window_new();
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    // Three to six lines of the monospaced font.
    gtk_scrolled_window_set_min_content_height(GTK_SCROLLED_WINDOW(scroller), 3 * 20);
    gtk_scrolled_window_set_max_content_height(GTK_SCROLLED_WINDOW(scroller), 6 * 20);
    // Lets the scroller grow with its text between the two limits, 60 and 120 pixels; longer text
    // scrolls.
    gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(scroller), TRUE);
    gtk_widget_add_css_class(scroller, "card");
    shareText_ = gtk_text_view_new();
    gtk_widget_set_name(shareText_, theme_editor_names::kString);
    gtk_text_view_set_monospace(GTK_TEXT_VIEW(shareText_), TRUE);
    // Horizontal scrolling is off, so a long run without spaces must be able to break at a
    // character; word wrapping would find no place to break it.
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(shareText_), GTK_WRAP_CHAR);
    gtk_text_view_set_input_hints(GTK_TEXT_VIEW(shareText_), GTK_INPUT_HINT_NO_SPELLCHECK);
    gtk_text_view_set_left_margin(GTK_TEXT_VIEW(shareText_), 8);
    gtk_text_view_set_right_margin(GTK_TEXT_VIEW(shareText_), 8);
    gtk_text_view_set_top_margin(GTK_TEXT_VIEW(shareText_), 6);
    gtk_text_view_set_bottom_margin(GTK_TEXT_VIEW(shareText_), 6);
    gtk_accessible_update_property(GTK_ACCESSIBLE(shareText_), GTK_ACCESSIBLE_PROPERTY_LABEL, "Theme string", -1);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), shareText_);
    handlers_.connect(gtk_text_view_get_buffer(GTK_TEXT_VIEW(shareText_)), "changed", G_CALLBACK(shareTextEdited), this);
    adw_preferences_group_add(ADW_PREFERENCES_GROUP(group), scroller);

    GtkWidget* copy = gtk_button_new_with_label("Copy");
    gtk_widget_set_name(copy, theme_editor_names::kCopy);
    gtk_widget_set_halign(copy, GTK_ALIGN_START);
    gtk_widget_set_margin_top(copy, 6);
    handlers_.connect(copy, "clicked", G_CALLBACK(+[](GtkButton* button, gpointer self) {
                        auto* sheet = static_cast<ThemeEditorSheet*>(self);
                        gdk_clipboard_set_text(gtk_widget_get_clipboard(GTK_WIDGET(button)),
                                               sheet->model_.themeString().c_str());
                      }),
                      this);
    adw_preferences_group_add(ADW_PREFERENCES_GROUP(group), copy);
    parseError_ = sheetLabel(theme_editor_names::kError, "error");
    contrast_ = sheetLabel(theme_editor_names::kContrast, "");
    adw_preferences_group_add(ADW_PREFERENCES_GROUP(group), parseError_);
    adw_preferences_group_add(ADW_PREFERENCES_GROUP(group), contrast_);
    return group;
  }

  GtkWidget* saveGroup() {
    GtkWidget* group = adw_preferences_group_new();
    adw_preferences_group_set_title(ADW_PREFERENCES_GROUP(group), "Save As");
    name_ = adw_entry_row_new();
    gtk_widget_set_name(name_, theme_editor_names::kName);
    adw_preferences_row_set_title(ADW_PREFERENCES_ROW(name_), "Name");
    // Enter in this field activates the window's default widget, which buttonRow() sets to Save.
    adw_entry_row_set_activates_default(ADW_ENTRY_ROW(name_), TRUE);
    gtk_accessible_update_property(GTK_ACCESSIBLE(name_), GTK_ACCESSIBLE_PROPERTY_LABEL, "Theme name", -1);
    handlers_.connect(name_, "changed", G_CALLBACK(+[](GtkEditable* field, gpointer self) {
                        auto* sheet = static_cast<ThemeEditorSheet*>(self);
                        if (!sheet->showing_) sheet->model_.setName(gtk_editable_get_text(field));
                      }),
                      this);
    adw_preferences_group_add(ADW_PREFERENCES_GROUP(group), name_);
    saveReason_ = sheetLabel(theme_editor_names::kSaveReason, "");
    saveError_ = sheetLabel(theme_editor_names::kSaveError, "error");
    adw_preferences_group_add(ADW_PREFERENCES_GROUP(group), saveReason_);
    adw_preferences_group_add(ADW_PREFERENCES_GROUP(group), saveError_);
    return group;
  }

  GtkWidget* buttonRow() {
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    for (auto side : {&gtk_widget_set_margin_top, &gtk_widget_set_margin_bottom, &gtk_widget_set_margin_start,
                      &gtk_widget_set_margin_end}) {
      side(row, 12);
    }
    delete_ = gtk_button_new_with_label("Delete Theme");
    gtk_widget_set_name(delete_, theme_editor_names::kDelete);
    gtk_widget_add_css_class(delete_, "destructive-action");
    // The expanding empty box takes the spare width, which keeps Delete at the start of the row
    // and Cancel and Save at the end.
    GtkWidget* spacer = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_set_hexpand(spacer, TRUE);
    GtkWidget* cancel = gtk_button_new_with_label("Cancel");
    gtk_widget_set_name(cancel, theme_editor_names::kCancel);
    save_ = gtk_button_new_with_label("Save");
    gtk_widget_set_name(save_, theme_editor_names::kSave);
    gtk_widget_add_css_class(save_, "suggested-action");
    gtk_window_set_default_widget(GTK_WINDOW(window_), save_);
    for (GtkWidget* button : {delete_, spacer, cancel, save_}) gtk_box_append(GTK_BOX(row), button);
    handlers_.connect(delete_, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) {
                        static_cast<ThemeEditorSheet*>(self)->askToDelete();
                      }),
                      this);
    handlers_.connect(cancel, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) {
                        static_cast<ThemeEditorSheet*>(self)->close();
                      }),
                      this);
    handlers_.connect(save_, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) {
                        static_cast<ThemeEditorSheet*>(self)->saveClicked();
                      }),
                      this);
    return row;
  }

  // Runs on each change of the text, typing included, so the model is also given half-typed
  // strings; show() displays what parseError() says of them.
  static void shareTextEdited(GtkTextBuffer* buffer, gpointer self) {
    auto* sheet = static_cast<ThemeEditorSheet*>(self);
    if (sheet->showing_) return;
    sheet->model_.applyThemeString(bufferText(buffer));
  }

  static std::string bufferText(GtkTextBuffer* buffer) {
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
    std::string result(text);
    g_free(text);
    return result;
  }

  // Refills the widgets from the model. showing_ stays set from the first write to the last, as
  // setting a toggle or a text sends the same signals as a user's edit. A return added in between
  // would have to reset it, or later edits of the mode, string and name would be ignored.
  void show() {
    showing_ = true;
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(model_.tokens().isDark ? dark_ : light_), TRUE);
    for (auto& [well, field] : wells_) {
      const GdkRGBA colour = toGdk(colorFromHex(field->of(model_.tokens())));
      gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(well), &colour);
    }
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(shareText_));
    // Setting the text replaces the whole buffer and disturbs the caret, so it is done only on a
    // difference. When typing leads here and the model holds the same text, the buffer is left
    // alone. The name below is treated alike.
    if (model_.themeString() != bufferText(buffer)) gtk_text_buffer_set_text(buffer, model_.themeString().c_str(), -1);
    showOptional(parseError_, model_.parseError());
    std::string warnings;
    // The line break goes before each warning but the first: two warnings give one break between
    // them and none at the end.
    for (const auto& warning : model_.contrastWarnings()) warnings += (warnings.empty() ? "" : "\n") + warning;
    showOptional(contrast_, warnings.empty() ? std::nullopt : std::optional<std::string>(warnings));
    if (model_.name() != gtk_editable_get_text(GTK_EDITABLE(name_))) {
      gtk_editable_set_text(GTK_EDITABLE(name_), model_.name().c_str());
    }
    const auto blocked = model_.saveBlockedReason();
    showOptional(saveReason_, blocked);
    showOptional(saveError_, model_.saveError());
    gtk_widget_set_sensitive(save_, !blocked);
    // Delete is offered only when the model names a theme being edited, the name askToDelete()
    // puts in its question.
    gtk_widget_set_visible(delete_, model_.editingName().has_value());
    showing_ = false;
  }

  // Turns the pick into a hex string for the well's field. With allowsOpacity false, a picked
  // alpha of 0.5 is passed on as 1.0; with it true, 0.5 is kept.
  void wellPicked(GtkWidget* well) {
    GdkRGBA picked;
    gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(well), &picked);
    const auto* field = static_cast<const ThemeField*>(g_object_get_data(G_OBJECT(well), "wren-theme-field"));
    // A well without opacity picks opaque colours, whatever the chooser hands back.
    const Rgba colour{picked.red, picked.green, picked.blue, field->allowsOpacity ? picked.alpha : 1.0};
    model_.setHex(hexString(colour), *field);
  }

  // Asks the model again whether saving is blocked, independently of the button's state. A name
  // that needs no confirmation is saved at once; otherwise the save waits for the answer, and a
  // refusal leaves the sheet open with its edits.
  void saveClicked() {
    if (model_.saveBlockedReason()) return;
    if (!model_.needsReplaceConfirmation()) {
      saveAndClose();
      return;
    }
    askToConfirm(GTK_WINDOW(window_), "Replace " + model_.trimmedName() + "?",
                 "A theme with that name already exists. Saving replaces it.", "Replace", [this](bool replace) {
                   if (replace) saveAndClose();
                 });
  }

  // The theme is deleted only after a yes, and the sheet closes only if deleteTheme() succeeds; a
  // refusal or a failure keeps it open.
  void askToDelete() {
    askToConfirm(GTK_WINDOW(window_), "Delete " + model_.editingName().value_or("") + "?",
                 "This removes the theme file. The app goes back to the System theme.", "Delete", [this](bool confirmed) {
                   if (confirmed && model_.deleteTheme()) close();
                 });
  }

  // A failed save keeps the sheet open, so the user can try again or cancel. After a successful
  // one the sheet no longer exists, so callers must not touch a member afterwards.
  void saveAndClose() {
    if (model_.save()) close();
  }

  ThemeEditorModel model_;
  GtkWidget* window_;
  SignalHandlers handlers_;
  sigc::connection changed_;
  // True only while show() writes to the widgets.
  bool showing_ = false;
  bool destroyed_ = false;
  GtkWidget *light_ = nullptr, *dark_ = nullptr, *shareText_ = nullptr, *parseError_ = nullptr, *contrast_ = nullptr;
  GtkWidget *name_ = nullptr, *saveReason_ = nullptr, *saveError_ = nullptr, *delete_ = nullptr, *save_ = nullptr;
  std::vector<std::pair<GtkWidget*, const ThemeField*>> wells_;
};

}  // namespace

// The new is matched by the delete in close(). The caller gets a borrowed window pointer, which
// must not be used once the sheet has closed, unless the caller took a reference of its own.
GtkWindow* openThemeEditorSheet(GtkWindow* parent, AppModel& app, PreferencesModel::WindowPart window) {
  return (new ThemeEditorSheet(parent, app, std::move(window)))->window();
}

}  // namespace wren::app
