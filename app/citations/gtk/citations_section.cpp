/*
 * Builds all the rows once and lets show() decide which of them are visible and what they say.
 * Clicks and style picks go to the model, whose changed signal leads back to show(), so the
 * widgets follow the model and not the click. Setting the picker from show() fires the same notify
 * signal as a user's pick, and showing_ keeps that from being sent to the model as a new choice.
 * The signal connections hold a plain pointer to the section, so its destructor cuts them.
 */
#include "citations/gtk/citations_section.hpp"

#include <adwaita.h>

#include <algorithm>

#include "platform/gtk_dialogs.hpp"
#include "settings/general_labels.hpp"
#include "settings/gtk/settings_page.hpp"
#include "support/error_text.hpp"
#include "support/file_name.hpp"

namespace wren::app {

namespace {

GtkWidget* citationsButton(const char* name, const char* label) {
  GtkWidget* button = gtk_button_new_with_label(label);
  gtk_widget_set_name(button, name);
  gtk_widget_set_valign(button, GTK_ALIGN_CENTER);
  return button;
}

}  // namespace

CitationsSection::CitationsSection(CitationsModel& citations, BibliographyChooser chooser)
    : citations_(citations), chooser_(std::move(chooser)), group_(settingsGroup("Citations")) {
  // The file: its name (long names lose their middle) and how many entries it gave.
  fileRow_ = adw_action_row_new();
  GtkWidget* file = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
  gtk_widget_set_margin_top(file, 6);
  gtk_widget_set_margin_bottom(file, 6);
  fileName_ = gtk_label_new(nullptr);
  gtk_widget_set_name(fileName_, citations_names::kFileName);
  gtk_label_set_xalign(GTK_LABEL(fileName_), 0);
  gtk_label_set_ellipsize(GTK_LABEL(fileName_), PANGO_ELLIPSIZE_MIDDLE);
  entryCount_ = gtk_label_new(nullptr);
  gtk_widget_set_name(entryCount_, citations_names::kEntryCount);
  gtk_label_set_xalign(GTK_LABEL(entryCount_), 0);
  gtk_widget_add_css_class(entryCount_, "caption");
  gtk_widget_add_css_class(entryCount_, "dim-label");
  gtk_box_append(GTK_BOX(file), fileName_);
  gtk_box_append(GTK_BOX(file), entryCount_);
  gtk_widget_set_hexpand(file, TRUE);
  adw_action_row_add_prefix(ADW_ACTION_ROW(fileRow_), file);
  adw_preferences_group_add(ADW_PREFERENCES_GROUP(group_), fileRow_);

  // The rows stand in the order of availableStyles(), so a row's position is also the index into
  // that vector. Both show() and stylePicked() rely on this.
  stylePicker_ = settingsComboRow(citations_names::kStyle, "Style", citations_.availableStyles());
  // Assistive technology reads the fuller name, while the row itself shows the shorter "Style".
  // GTK expects -1 as the end of the property list.
  gtk_accessible_update_property(GTK_ACCESSIBLE(stylePicker_), GTK_ACCESSIBLE_PROPERTY_LABEL, "Citation Style", -1);
  // The unary plus turns the captureless lambda into a plain function pointer, which G_CALLBACK
  // needs; the section arrives as the user data. The parameters must match the notify signal,
  // because the cast hides a mismatch from the compiler.
  handlers_.connect(stylePicker_, "notify::selected", G_CALLBACK(+[](GObject* row, GParamSpec*, gpointer self) {
                      static_cast<CitationsSection*>(self)->stylePicked(adw_combo_row_get_selected(ADW_COMBO_ROW(row)));
                    }),
                    this);
  adw_preferences_group_add(ADW_PREFERENCES_GROUP(group_), stylePicker_);

  buttonsRow_ = adw_action_row_new();
  GtkWidget* change = citationsButton(citations_names::kChange, "Change\u2026");
  GtkWidget* clear = citationsButton(citations_names::kClear, "Clear");
  gtk_widget_add_css_class(clear, "destructive-action");
  adw_action_row_add_prefix(ADW_ACTION_ROW(buttonsRow_), change);
  adw_action_row_add_suffix(ADW_ACTION_ROW(buttonsRow_), clear);
  adw_preferences_group_add(ADW_PREFERENCES_GROUP(group_), buttonsRow_);

  // No file yet: how citing works, and the button that picks one.
  emptyRow_ = adw_action_row_new();
  GtkWidget* hint = gtk_label_new(nullptr);
  gtk_widget_set_name(hint, citations_names::kHint);
  gtk_label_set_markup(GTK_LABEL(hint),
                       "Cite with <tt>[@key]</tt> (Pandoc syntax) once a BibLaTeX (.bib) file is selected.");
  gtk_label_set_xalign(GTK_LABEL(hint), 0);
  gtk_label_set_wrap(GTK_LABEL(hint), TRUE);
  gtk_widget_set_hexpand(hint, TRUE);
  gtk_widget_set_margin_top(hint, 6);
  gtk_widget_set_margin_bottom(hint, 6);
  gtk_widget_add_css_class(hint, "caption");
  gtk_widget_add_css_class(hint, "dim-label");
  GtkWidget* select = citationsButton(citations_names::kSelect, "Select Bibliography\u2026");
  adw_action_row_add_prefix(ADW_ACTION_ROW(emptyRow_), hint);
  adw_action_row_add_suffix(ADW_ACTION_ROW(emptyRow_), select);
  adw_preferences_group_add(ADW_PREFERENCES_GROUP(group_), emptyRow_);

  error_ = settingsCaption("", "warning");
  gtk_widget_set_name(error_, citations_names::kError);
  adw_preferences_group_add(ADW_PREFERENCES_GROUP(group_), error_);

  // Picking a first file and replacing one take the same road, ending in the model's
  // setBibliography.
  for (GtkWidget* picker : {change, select}) {
    handlers_.connect(picker, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) {
                        static_cast<CitationsSection*>(self)->chooseFile();
                      }),
                      this);
  }
  handlers_.connect(clear, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) {
                      static_cast<CitationsSection*>(self)->citations_.clearBibliography();
                    }),
                    this);
  modelChanged_ = citations_.changed.connect([this] { show(); });
  // The signal reports only later changes, so the present state is drawn here. It comes last
  // because show() needs the rows and labels made above.
  show();
}

CitationsSection::~CitationsSection() {
  modelChanged_.disconnect();
  handlers_.disconnectAll();
}

void CitationsSection::show() {
  showing_ = true;
  const auto& path = citations_.bibliographyPath();
  // The three rows for a chosen file and the empty row are never visible together: both tests look
  // at the same path.
  for (GtkWidget* row : {fileRow_, stylePicker_, buttonsRow_}) gtk_widget_set_visible(row, path.has_value());
  gtk_widget_set_visible(emptyRow_, !path);
  // Without a path the two labels keep their old text, which nobody sees because their row is
  // hidden.
  if (path) {
    gtk_label_set_text(GTK_LABEL(fileName_), fileNameOf(*path).c_str());
    gtk_label_set_text(GTK_LABEL(entryCount_), entryCountLabel(citations_.entryCount()).c_str());
  }
  const auto& styles = citations_.availableStyles();
  const auto style = std::find(styles.begin(), styles.end(), citations_.selectedStyle());
  // The distance from the start is the row number: with three styles and the last one in force it
  // is 2. A style missing from the list gives GTK_INVALID_LIST_POSITION, which leaves the picker
  // with nothing selected.
  const guint selected = style == styles.end() ? GTK_INVALID_LIST_POSITION : static_cast<guint>(style - styles.begin());
  if (adw_combo_row_get_selected(ADW_COMBO_ROW(stylePicker_)) != selected) {
    adw_combo_row_set_selected(ADW_COMBO_ROW(stylePicker_), selected);
  }
  const auto& error = citations_.errorMessage();
  // value_or returns a temporary string that lives until the end of this statement; that is long
  // enough, since the label copies the text.
  gtk_label_set_text(GTK_LABEL(error_), error.value_or("").c_str());
  gtk_widget_set_visible(error_, error.has_value());
  showing_ = false;
}

void CitationsSection::stylePicked(guint index) {
  if (showing_) return;
  const auto& styles = citations_.availableStyles();
  // The bound also turns away GTK_INVALID_LIST_POSITION, the largest guint, before it can be used
  // as an index. Picking the style already in force does not reach the core.
  if (index < styles.size() && styles[index] != citations_.selectedStyle()) citations_.setCitationStyle(styles[index]);
  // A refused style changes nothing in the model: the picker goes back to the style in force.
  show();
}

// The callback binds the model and not this, so it touches no member of the section when it runs.
void CitationsSection::chooseFile() {
  // The model lives as long as the app: a choice made after this section went still counts.
  chooser_([&citations = citations_](std::optional<std::string> path) {
    if (path) citations.setBibliography(*path);
  });
}

std::unique_ptr<SettingsSection> citationsSection(const SettingsHost& target) {
  // The window pointer is copied out because the chooser runs at a later click, when the host
  // reference passed in here may no longer be valid.
  GtkWindow* over = target.settingsWindow;
  CitationsModel* citations = target.app.parts().find<CitationsModel>();
  if (!citations) return nullptr;
  return std::make_unique<CitationsSection>(*citations, [over](auto chosen) {
    chooseBibliography(over, std::move(chosen));
  });
}

}  // namespace wren::app
