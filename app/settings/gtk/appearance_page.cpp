/*
 * Binds a theme picker and three colour swatches to the app's appearance model. Model to widgets
 * goes through show(), which runs at the end of construction and again whenever the model signals
 * a change. Widgets to model goes through userPicked(), which sets the theme and saves. The two
 * would feed each other, because moving the picker from code also raises its selection signal, so
 * show() sets showing_ while it works and userPicked() returns at once when it is set. The swatch
 * colours live in structs owned by the drawing areas, and the page writes into them through plain
 * pointers before asking for a redraw.
 */
#include "settings/gtk/appearance_page.hpp"

#include <cmath>

#include "settings/gtk/theme_editor_sheet.hpp"
#include "support/hex_color.hpp"

namespace wren::app {

namespace core = wrenfold_core;

namespace {

// Colours are kept as hex text and parsed at each draw, so a theme change only has to replace the
// strings and queue a redraw.
struct Swatch {
  std::string hex;
  std::string outlineHex;  // empty: no outline
};

void drawSwatch(GtkDrawingArea*, cairo_t* cr, int width, int height, gpointer data) {
  const auto& swatch = *static_cast<const Swatch*>(data);
  const double radius = 4, inset = 0.5;
  const double w = width - 2 * inset, h = height - 2 * inset;
  // Without a fresh sub-path the first arc would be joined by a line to whatever point was current
  // before.
  cairo_new_sub_path(cr);
  cairo_arc(cr, inset + w - radius, inset + radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, inset + w - radius, inset + h - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, inset + radius, inset + h - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, inset + radius, inset + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
  const Rgba fill = colorFromHex(swatch.hex);
  cairo_set_source_rgba(cr, fill.red, fill.green, fill.blue, fill.alpha);
  if (swatch.outlineHex.empty()) {
    cairo_fill(cr);
    return;
  }
  // A plain fill would clear the path, leaving the stroke below nothing to draw.
  cairo_fill_preserve(cr);
  const Rgba line = colorFromHex(swatch.outlineHex);
  cairo_set_source_rgba(cr, line.red, line.green, line.blue, line.alpha);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

// Hands the new Swatch back through the reference so the page can write its colours. The drawing
// area owns it and deletes it when the draw function is dropped, so the pointer is good only as
// long as the area lives.
GtkWidget* swatchArea(const char* name, Swatch*& swatch) {
  GtkWidget* area = gtk_drawing_area_new();
  gtk_widget_set_name(area, name);
  gtk_drawing_area_set_content_width(GTK_DRAWING_AREA(area), 30);
  gtk_drawing_area_set_content_height(GTK_DRAWING_AREA(area), 20);
  gtk_widget_set_valign(area, GTK_ALIGN_CENTER);
  swatch = new Swatch;
  gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(area), drawSwatch, swatch,
                                 [](gpointer data) { delete static_cast<Swatch*>(data); });
  return area;
}

std::vector<std::string> labelsOf(const std::vector<ThemeChoice>& choices) {
  std::vector<std::string> labels;
  for (const auto& choice : choices) labels.push_back(choice.label);
  return labels;
}

}  // namespace

// Builds the widgets first and calls show() last, because show() writes through picker_,
// swatchRow_ and the four colour pointers, which are null until then.
AppearancePage::AppearancePage(AppModel& app, PreferencesModel::WindowPart window, GtkWindow* settingsWindow)
    : SettingsPage(PanelState::SettingsTab::appearance, "Appearance", "applications-graphics-symbolic"),
      app_(app),
      window_(std::move(window)),
      settingsWindow_(settingsWindow) {
  GtkWidget* group = settingsGroup("Theme");

  // Starts with no labels; showChoices() supplies the list on the first show().
  picker_ = settingsComboRow(appearance_names::kThemePicker, "App Theme", {});
  gtk_accessible_update_property(GTK_ACCESSIBLE(picker_), GTK_ACCESSIBLE_PROPERTY_LABEL, "App Theme", -1);
  // The open list draws a divider above the first user theme.
  GtkListItemFactory* listFactory = gtk_signal_list_item_factory_new();
  connectSignal(listFactory, "setup", G_CALLBACK(setUpChoiceItem), this);
  connectSignal(listFactory, "bind", G_CALLBACK(bindChoiceItem), this);
  // Replaces the list factory that settingsComboRow() installed. The row takes its own reference,
  // so the one from creation is given up next.
  adw_combo_row_set_list_factory(ADW_COMBO_ROW(picker_), listFactory);
  g_object_unref(listFactory);
  connectSignal(picker_, "notify::selected", G_CALLBACK(+[](GObject* row, GParamSpec*, gpointer self) {
                  static_cast<AppearancePage*>(self)->userPicked(adw_combo_row_get_selected(ADW_COMBO_ROW(row)));
                }),
                this);
  adw_preferences_group_add(ADW_PREFERENCES_GROUP(group), picker_);

  GtkWidget* customise = adw_action_row_new();
  gtk_widget_set_name(customise, appearance_names::kCustomise);
  adw_preferences_row_set_title(ADW_PREFERENCES_ROW(customise), "Customise\u2026");
  gtk_list_box_row_set_activatable(GTK_LIST_BOX_ROW(customise), TRUE);
  adw_action_row_add_suffix(ADW_ACTION_ROW(customise), gtk_image_new_from_icon_name("go-next-symbolic"));
  connectSignal(customise, "activated", G_CALLBACK(+[](AdwActionRow*, gpointer self) {
                  static_cast<AppearancePage*>(self)->openThemeEditor();
                }),
                this);
  adw_preferences_group_add(ADW_PREFERENCES_GROUP(group), customise);

  swatchRow_ = adw_action_row_new();
  gtk_widget_set_name(swatchRow_, appearance_names::kSwatches);
  // The title is a theme's name, so a "&" or "<" in it must be shown as it stands and not parsed
  // as markup.
  adw_preferences_row_set_use_markup(ADW_PREFERENCES_ROW(swatchRow_), FALSE);
  Swatch *background = nullptr, *accent = nullptr, *text = nullptr;
  swatches_ = {swatchArea("rt.settings.swatch.background", background), swatchArea("rt.settings.swatch.accent", accent),
               swatchArea("rt.settings.swatch.text", text)};
  // Each prefix goes before the ones added earlier.
  for (auto swatch = swatches_.rbegin(); swatch != swatches_.rend(); ++swatch) {
    adw_action_row_add_prefix(ADW_ACTION_ROW(swatchRow_), *swatch);
  }
  backgroundHex_ = &background->hex;
  accentHex_ = &accent->hex;
  textHex_ = &text->hex;
  swatchBorder_ = &background->outlineHex;
  adw_preferences_group_add(ADW_PREFERENCES_GROUP(group), swatchRow_);

  addGroup(group);
  keep(app_.appearance().changed.connect([this] { show(); }));
  show();
}

// Puts the model on the widgets. showing_ covers only the picker part, as that is where a change
// from code would come back as a user's pick.
void AppearancePage::show() {
  const AppearanceModel& look = app_.appearance();
  showing_ = true;
  // The list is rebuilt only when the themes differ, since a new list model also resets the
  // selection. The empty test covers the first run, when an empty theme list would equal the still
  // empty shownThemes_.
  if (look.availableThemes() != shownThemes_ || choices_.empty()) showChoices();
  const auto index = themeChoiceIndex(choices_, look.theme());
  // A theme that is not among the choices leaves the picker with nothing selected.
  adw_combo_row_set_selected(ADW_COMBO_ROW(picker_), index ? static_cast<guint>(*index) : GTK_INVALID_LIST_POSITION);
  showing_ = false;

  const core::ThemeTokens& tokens = look.resolvedTheme();
  *backgroundHex_ = tokens.bgPrimary;
  *swatchBorder_ = tokens.border;
  *accentHex_ = tokens.accent;
  *textHex_ = tokens.textPrimary;
  // The drawing areas cannot notice that their strings were overwritten, so each is told to draw
  // again.
  for (GtkWidget* swatch : swatches_) gtk_widget_queue_draw(swatch);
  adw_preferences_row_set_title(ADW_PREFERENCES_ROW(swatchRow_), tokens.name.c_str());
}

// Must run with showing_ set, as in show(): giving the row a new model can change its selection
// and raise the signal. choices_ is filled before the model is set because bindChoiceItem() looks
// rows up there by position.
void AppearancePage::showChoices() {
  shownThemes_ = app_.appearance().availableThemes();
  choices_ = themeChoices(shownThemes_);
  std::vector<const char*> labels;
  // The pointers collected below point into these strings, so they have to stay alive until the
  // string list has copied them.
  const std::vector<std::string> texts = labelsOf(choices_);
  for (const auto& label : texts) labels.push_back(label.c_str());
  labels.push_back(nullptr);
  GtkStringList* list = gtk_string_list_new(labels.data());
  adw_combo_row_set_model(ADW_COMBO_ROW(picker_), G_LIST_MODEL(list));
  g_object_unref(list);
}

// The range test also drops GTK_INVALID_LIST_POSITION, the largest guint, which the row reports
// when nothing is selected.
void AppearancePage::userPicked(guint index) {
  if (showing_ || index >= choices_.size()) return;
  AppearanceModel& look = app_.appearance();
  // Picking the theme already in force neither touches the model nor saves.
  if (look.theme() == choices_[index].theme) return;
  look.setTheme(choices_[index].theme);
  PreferencesModel::of(app_).save(window_);
}

void AppearancePage::openThemeEditor() {
  openThemeEditorSheet(settingsWindow_, app_, window_);
}

// Builds an empty row. The order, divider then label, is a contract with bindChoiceItem(), which
// finds them as first child and next sibling.
void AppearancePage::setUpChoiceItem(GtkSignalListItemFactory*, GtkListItem* item, gpointer) {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
  GtkWidget* divider = gtk_separator_new(GTK_ORIENTATION_HORIZONTAL);
  gtk_widget_set_name(divider, appearance_names::kThemeDivider);
  GtkWidget* label = gtk_label_new(nullptr);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_box_append(GTK_BOX(box), divider);
  gtk_box_append(GTK_BOX(box), label);
  gtk_list_item_set_child(item, box);
}

// Rows are reused for other positions as the list scrolls, so both the text and the divider's
// visibility are set on every bind, including the cases where they are blank or hidden.
void AppearancePage::bindChoiceItem(GtkSignalListItemFactory*, GtkListItem* item, gpointer self) {
  const auto& page = *static_cast<AppearancePage*>(self);
  GtkWidget* box = gtk_list_item_get_child(item);
  GtkWidget* divider = gtk_widget_get_first_child(box);
  GtkWidget* label = gtk_widget_get_next_sibling(divider);
  const guint position = gtk_list_item_get_position(item);
  const bool known = position < page.choices_.size();
  gtk_label_set_text(GTK_LABEL(label), known ? page.choices_[position].label.c_str() : "");
  gtk_widget_set_visible(divider, known && page.choices_[position].dividerBefore);
}

}  // namespace wren::app
