// The General tab's Citations group over the app's citations model on the real core: the hint
// and "Select Bibliography…" without a file; the file's name and entry count once one is
// chosen; a cancelled chooser and a file that does not parse; "Clear"; the style picker, which
// goes back when the core refuses a style; and the group's place on the tab with the real file
// chooser.
#include <adwaita.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "dialog_support.hpp"
#include "gtk_support.hpp"
#include "citations/gtk/citations_section.hpp"
#include "settings/gtk/general_page.hpp"
#include "view_model_fixture.hpp"
#include "widget_lookup.hpp"

namespace wren::app {
namespace {

namespace core = wrenfold_core;
namespace citation_names = citations_names;

constexpr char kOneEntry[] = "@book{knuth, author = {Donald Knuth}, title = {TAOCP}, year = {1968}}\n";
constexpr char kTwoEntries[] =
    "@book{knuth, author = {Donald Knuth}, title = {TAOCP}, year = {1968}}\n"
    "@book{lamport, author = {Leslie Lamport}, title = {LaTeX}, year = {1986}}\n";

GtkWidget* findWidget(GtkWidget* root, const char* name) {
  Gtk::Widget* found = testing::findNamed(*Glib::wrap(root), name);
  return found ? found->gobj() : nullptr;
}

// Shown as far as the section goes: the widget and every ancestor up to `root` are visible.
bool shownIn(GtkWidget* root, const char* name) {
  GtkWidget* widget = findWidget(root, name);
  if (!widget) return false;
  for (; widget && widget != root; widget = gtk_widget_get_parent(widget)) {
    if (!gtk_widget_get_visible(widget)) return false;
  }
  return true;
}

std::string labelText(GtkWidget* root, const char* name) { return gtk_label_get_text(GTK_LABEL(findWidget(root, name))); }

void click(GtkWidget* root, const char* name) { g_signal_emit_by_name(findWidget(root, name), "clicked"); }

class CitationsSectionGui : public ::testing::Test, public testing::ViewModelFixture {
 protected:
  static void SetUpTestSuite() {
    testing::startGtk();
    adw_init();
  }
  CitationsSectionGui() {
    model = makeModel();
    settle();
  }
  // The section goes first: it lets go of the widgets it listens to while they still exist.
  ~CitationsSectionGui() override {
    section.reset();
    if (group) g_object_unref(group);
  }
  GtkWidget* makeSection() {
    section = std::make_unique<CitationsSection>(citations(), scripted());
    group = GTK_WIDGET(g_object_ref_sink(section->group()));
    return group;
  }
  // A chooser that answers with `answer` (none: cancelled) and counts how often it was asked.
  BibliographyChooser scripted() {
    return [this](std::function<void(std::optional<std::string>)> chosen) {
      ++asked;
      chosen(answer);
    };
  }
  guint pickerIndexOf(const std::string& style) {
    const auto& styles = citations().availableStyles();
    return static_cast<guint>(std::find(styles.begin(), styles.end(), style) - styles.begin());
  }

  std::shared_ptr<EditorViewModel> model;
  PanelState panels;
  std::unique_ptr<CitationsSection> section;
  GtkWidget* group = nullptr;
  std::optional<std::string> answer;
  int asked = 0;
};

TEST_F(CitationsSectionGui, ChoosingCancellingABadFileAndClearing) {
  makeSection();
  EXPECT_TRUE(shownIn(group, citation_names::kHint));
  EXPECT_TRUE(shownIn(group, citation_names::kSelect));
  EXPECT_EQ(labelText(group, citation_names::kHint), "Cite with [@key] (Pandoc syntax) once a BibLaTeX (.bib) file is selected.");
  for (const char* hidden : {citation_names::kFileName, citation_names::kStyle, citation_names::kChange, citation_names::kClear, citation_names::kError}) {
    EXPECT_FALSE(shownIn(group, hidden)) << hidden;
  }

  // Cancelled: nothing changes.
  click(group, citation_names::kSelect);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(shownIn(group, citation_names::kHint));
  EXPECT_EQ(citations().bibliographyPath(), std::nullopt);

  answer = notes.write("one.bib", kOneEntry);
  click(group, citation_names::kSelect);
  EXPECT_FALSE(shownIn(group, citation_names::kHint));
  EXPECT_TRUE(shownIn(group, citation_names::kFileName) && shownIn(group, citation_names::kStyle) && shownIn(group, citation_names::kClear));
  EXPECT_EQ(labelText(group, citation_names::kFileName), "one.bib");
  EXPECT_EQ(labelText(group, citation_names::kEntryCount), "1 entry");

  // "Change…" replaces the file.
  answer = notes.write("two.bib", kTwoEntries);
  click(group, citation_names::kChange);
  EXPECT_EQ(labelText(group, citation_names::kFileName), "two.bib");
  EXPECT_EQ(labelText(group, citation_names::kEntryCount), "2 entries");

  // A file that does not parse keeps the one in use, and says so in orange.
  answer = notes.write("broken.bib", "@book{oops, title = {never closed\n");
  click(group, citation_names::kChange);
  EXPECT_EQ(labelText(group, citation_names::kFileName), "two.bib");
  EXPECT_EQ(labelText(group, citation_names::kEntryCount), "2 entries");
  ASSERT_TRUE(shownIn(group, citation_names::kError));
  EXPECT_EQ(labelText(group, citation_names::kError), "broken.bib could not be parsed as BibLaTeX.");
  EXPECT_TRUE(gtk_widget_has_css_class(findWidget(group, citation_names::kError), "warning"));

  click(group, citation_names::kClear);
  EXPECT_EQ(citations().bibliographyPath(), std::nullopt);
  EXPECT_EQ(app->core()->getPreferences().bibliographyPath, std::nullopt);
  EXPECT_TRUE(shownIn(group, citation_names::kHint) && shownIn(group, citation_names::kSelect));
  EXPECT_FALSE(shownIn(group, citation_names::kFileName) || shownIn(group, citation_names::kError));
}

TEST_F(CitationsSectionGui, ThePickerChoosesAStyleAndGoesBackWhenTheCoreRefusesOne) {
  citations().setBibliography(notes.write("refs.bib", kTwoEntries));
  makeSection();
  GtkWidget* picker = findWidget(group, citation_names::kStyle);
  ASSERT_TRUE(picker);
  GListModel* listed = adw_combo_row_get_model(ADW_COMBO_ROW(picker));
  const auto& styles = citations().availableStyles();
  ASSERT_GE(styles.size(), 2u);
  ASSERT_EQ(g_list_model_get_n_items(listed), styles.size());
  for (guint i = 0; i < styles.size(); ++i) EXPECT_EQ(gtk_string_list_get_string(GTK_STRING_LIST(listed), i), styles[i]);
  EXPECT_EQ(adw_combo_row_get_selected(ADW_COMBO_ROW(picker)), pickerIndexOf("APA"));

  const std::string other = styles.back() == "APA" ? styles.front() : styles.back();
  adw_combo_row_set_selected(ADW_COMBO_ROW(picker), pickerIndexOf(other));
  EXPECT_EQ(citations().selectedStyle(), other);
  EXPECT_EQ(app->core()->getPreferences().citationStyle, other);

  // The preferences can no longer be written, so the core refuses the next style.
  const auto preferences = appData.path() / "preferences.json";
  std::filesystem::remove(preferences);
  std::filesystem::create_directory(preferences);
  adw_combo_row_set_selected(ADW_COMBO_ROW(picker), pickerIndexOf("APA"));
  EXPECT_EQ(citations().selectedStyle(), other);
  EXPECT_EQ(adw_combo_row_get_selected(ADW_COMBO_ROW(picker)), pickerIndexOf(other));
  std::filesystem::remove(preferences);
}

// The groups' titles on a page, in order.
void collectGroupTitles(GtkWidget* widget, std::vector<std::string>& titles) {
  if (ADW_IS_PREFERENCES_GROUP(widget)) {
    const char* title = adw_preferences_group_get_title(ADW_PREFERENCES_GROUP(widget));
    titles.emplace_back(title ? title : "");
  }
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
    collectGroupTitles(child, titles);
  }
}

TEST_F(CitationsSectionGui, TheGroupFollowsTheDailyNotesAndItsChooserOffersBibliographies) {
  const SettingsHost host{*app, *model, panels};
  std::vector<std::unique_ptr<SettingsSection>> sections;
  sections.push_back(citationsSection(host));
  GeneralPage page(host, std::move(sections));
  std::vector<std::string> titles;
  collectGroupTitles(page.widget(), titles);
  ASSERT_GE(titles.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(titles.begin(), titles.begin() + 3),
            (std::vector<std::string>{"Editor", "Daily Notes", "Citations"}));

  const std::string chosen = notes.write("library.bib", kTwoEntries);
  click(page.widget(), citation_names::kSelect);
  GtkWidget* chooser = nullptr;
  ASSERT_TRUE(testing::spinUntil([&] { return (chooser = testing::openFileChooser()) != nullptr; }));
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(chooser)), "Select Bibliography");
  GtkFileFilter* filter = gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(chooser));
  ASSERT_TRUE(filter);
  EXPECT_STREQ(gtk_file_filter_get_name(filter), "BibLaTeX (.bib)");

  GFile* file = g_file_new_for_path(chosen.c_str());
  gtk_file_chooser_set_file(GTK_FILE_CHOOSER(chooser), file, nullptr);
  g_object_unref(file);
  ASSERT_TRUE(testing::spinUntil([&] {
    GFile* selected = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(chooser));
    if (!selected) return false;
    g_object_unref(selected);
    return true;
  }));
  gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
  ASSERT_TRUE(testing::spinUntil([&] { return citations().bibliographyPath().has_value(); }));
  EXPECT_EQ(citations().bibliographyPath(), chosen);
  EXPECT_EQ(labelText(page.widget(), citation_names::kEntryCount), "2 entries");
}

}  // namespace
}  // namespace wren::app
