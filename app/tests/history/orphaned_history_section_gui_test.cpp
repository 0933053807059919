// The orphaned-history section in a window, on the real core: before a check only the button; a
// folder moved away shows after Check with its versions and last save and the explanation; while
// the check runs the button reads "Checking…"; Relink asks for the new place; a relink there
// empties the list, and the check after it says it found none.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "dialog_support.hpp"
#include "document_window_fixture.hpp"
#include "git_fixture.hpp"
#include "history/gtk/orphaned_history_section.hpp"
#include "widget_lookup.hpp"

namespace wren::app {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class OrphanedHistorySectionGui : public testing::DocumentWindowFixture {
 protected:
  static void SetUpTestSuite() {
    wren::testing::isolate_git_config();
    startApplication("com.wrenfold.tests.orphans");
  }
};

TEST_F(OrphanedHistorySectionGui, AMovedFolderIsListedAfterACheckAndGoesOnceRelinked) {
  const std::string note = notes.write("Project/n.md", "");
  {
    auto window = makeWindow(note, std::nullopt);
    window->present();
    ASSERT_TRUE(testing::spinUntil([&] { return window->editor().isReady() && !window->model()->documentWorkPending(); }));
    window->model()->editorTextDidChange("kept\n");
    bool done = false;
    window->model()->save([&](bool) { done = true; });
    ASSERT_TRUE(testing::spinUntil([&] { return done; }));
  }
  const fs::path moved = notes.path() / "Elsewhere";
  fs::rename(notes.path() / "Project", moved);

  auto model = OrphanedHistoryModel::create(OrphanedHistoryCalls::of(core), workers, main);
  Gtk::Window settings;
  auto* section = Gtk::make_managed<OrphanedHistorySection>(model);
  settings.set_child(*section);
  settings.present();
  EXPECT_EQ(section->checkButton().get_label(), "Check for Orphaned History\u2026");
  EXPECT_EQ(section->rows().get_first_child(), nullptr) << "no check runs by itself";
  EXPECT_FALSE(section->explanation().get_visible());
  EXPECT_FALSE(section->noneFound().get_visible()) << "nothing is said before a check";

  g_signal_emit_by_name(section->checkButton().gobj(), "clicked");
  EXPECT_EQ(section->checkButton().get_label(), "Checking\u2026");
  EXPECT_FALSE(section->checkButton().get_sensitive());
  ASSERT_TRUE(testing::spinUntil([&] { return !model->isScanning(); }));
  ASSERT_EQ(testing::findAllShown(section->rows(), "rt.orphans.row").size(), 1u);
  auto* detail = dynamic_cast<Gtk::Label*>(testing::findNamed(section->rows(), "rt.orphans.detail"));
  ASSERT_TRUE(detail);
  EXPECT_TRUE(detail->get_text().raw().find(" versions \u00B7 last saved ") != std::string::npos ||
              detail->get_text().raw().find(" version \u00B7 last saved ") != std::string::npos)
      << detail->get_text();
  EXPECT_TRUE(section->explanation().get_visible());
  EXPECT_FALSE(section->noneFound().get_visible());

  // "Relink…" asks for the folder's new place in its own words; cancelling changes nothing.
  auto* relink = dynamic_cast<Gtk::Button*>(testing::findNamed(section->rows(), "rt.orphans.relink"));
  ASSERT_TRUE(relink);
  relink->activate();
  GtkWidget* chooser = nullptr;
  ASSERT_TRUE(testing::spinUntil([&] { return (chooser = testing::openFileChooser()) != nullptr; }));
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(chooser)), "Select this folder's new location");
  GtkWidget* accept = gtk_dialog_get_widget_for_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
  ASSERT_TRUE(accept);
  EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(accept)), "Relink");
  gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
  ASSERT_TRUE(testing::spinUntil([&] { return testing::openFileChooser() == nullptr; }));
  EXPECT_EQ(testing::findAllShown(section->rows(), "rt.orphans.row").size(), 1u);

  model->relink(model->orphans()[0].shadowId, moved.string());
  ASSERT_TRUE(testing::spinUntil([&] { return !model->isScanning(); }));
  EXPECT_EQ(section->rows().get_first_child(), nullptr);
  EXPECT_FALSE(section->error().get_visible());
  EXPECT_TRUE(section->noneFound().get_visible()) << "a check that finds none says so";
  EXPECT_EQ(section->noneFound().get_text(), "No orphaned history found.");
  settings.hide();
}

}  // namespace
}  // namespace wren::app
