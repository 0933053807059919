// The whole editing road as a user walks it: real X key events typed into the editor page of a
// window on the real core reach the live preview, and Ctrl+S in the window writes the note and
// commits it to the history of the note's folder.
#include <adwaita.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "shell/app_model.hpp"
#include "git_fixture.hpp"
#include "git_service/git_service.hpp"
#include "support/glib_scheduler.hpp"
#include "support/main_queue.hpp"
#include "support/worker_queue.hpp"
#include "temp_dir.hpp"
#include "document/gtk/document_window.hpp"
#include "document_window_fixture.hpp"
#include "features.hpp"
#include "webkit_support.hpp"
#include "x_input.hpp"

namespace wren::app {
namespace {

namespace fs = std::filesystem;

TEST(EditorEndToEndGui, TypedKeysReachThePreviewAndCtrlSSavesAndCommits) {
  wren::testing::isolate_git_config();
  testing::startGtk();
  adw_init();
  auto application = Gtk::Application::create("com.wrenfold.tests.endtoend", Gio::Application::Flags::NON_UNIQUE);
  application->register_application();
  installAccelerators(*application);

  wren::testing::TempDir appData, notes;
  const std::string original = "# Garden plans\n\nPlant tulips.\n";
  const std::string notePath = notes.write("Note.md", original);
  auto app = std::make_shared<AppModel>(appData.str());
  auto core = app->core();
  GlibScheduler scheduler;
  GlibMainQueue main;
  WorkerQueue workers{1};
  testing::installAppParts(*application, *app, scheduler, main, workers);
  auto shown = makeDocumentWindow(application, EditorServices{core, scheduler, main, workers, coreRenderer(core), *app}, notePath,
                                  notes.str());
  DocumentWindow& window = *shown;
  window.present();

  const auto editorText = [&] {
    return testing::evaluateToText(window.editor().webView(), "window.editor ? window.editor.getValue() : ''")
        .value_or("");
  };
  const auto previewContent = [&] {
    return testing::evaluateToText(window.preview().webView(),
                                   "(document.getElementById('wren-content') || {}).innerHTML || ''")
        .value_or("");
  };
  ASSERT_TRUE(testing::spinUntil([&] { return window.editor().isReady() && editorText() == original; }));
  window.panels().setViewMode(PanelState::split);
  ASSERT_TRUE(testing::spinUntil([&] { return previewContent().find("Garden plans") != std::string::npos; }));

  // Click into the editor, go to the end of the text and type there, key by key.
  ASSERT_TRUE(testing::focusAndClick(window, window.editor().widget()));
  // Keys sent before the click has focused the editor's text area would land on the page.
  ASSERT_TRUE(testing::spinUntil([&] {
    return testing::evaluateToText(window.editor().webView(), "window.editor.hasTextFocus()") == "true";
  }));
  ASSERT_TRUE(testing::xdotool({"key", "--delay", "30", "ctrl+End"}));
  ASSERT_TRUE(testing::xdotool({"type", "--delay", "30", "Water the *roses* daily."}));

  // The keys are still on their way through the X server and the web process when xdotool ends.
  const std::string typed = original + "Water the *roses* daily.";
  ASSERT_TRUE(testing::spinUntil([&] { return editorText() == typed; })) << editorText();
  ASSERT_TRUE(testing::spinUntil([&] { return previewContent().find("<em>roses</em> daily.") != std::string::npos; }))
      << previewContent();
  EXPECT_EQ(wren::testing::read_all(notePath), original) << "nothing is written before the save";
  ASSERT_TRUE(testing::spinUntil([&] { return window.get_title() == "\u2022 Note.md"; })) << window.get_title();

  ASSERT_TRUE(testing::xdotool({"key", "ctrl+s"}));
  ASSERT_TRUE(testing::spinUntil([&] { return window.get_title() == "Note.md"; })) << window.get_title();
  EXPECT_EQ(wren::testing::read_all(notePath), typed);

  // The history of the note's folder, where the core keeps it, holds the bytes written.
  const fs::path shadow = git_service::GitService(appData.path()).shadow_dir_for(fs::canonical(notes.path()));
  const auto subjects = wren::testing::git(shadow, "log --format=%s");
  ASSERT_EQ(subjects.status, 0) << subjects.out;
  EXPECT_EQ(wren::testing::trimmed(subjects.out), "Auto-save");
  EXPECT_EQ(wren::testing::git(shadow, "show HEAD:Note.md").out, typed);
}

}  // namespace
}  // namespace wren::app
