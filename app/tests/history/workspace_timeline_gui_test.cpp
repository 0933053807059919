// The workspace scope of the timeline in real windows, on a workspace of three folders: the
// picker shows with the workspace, the list holds every folder's versions, Restore… opens the
// preview, Return in it restores that version, the sheet closes and the other window showing a
// restored note shows it as restored. Versions another device made, brought in from the
// synced history folder, show in both scopes naming that device, and one of them restores.
#include <gtest/gtest.h>

#include <filesystem>

#include "document_window_fixture.hpp"
#include "temp_dir.hpp"
#include "git_fixture.hpp"
#include "history/gtk/timeline_panel.hpp"
#include "widget_lookup.hpp"
#include "x11_support.hpp"
#include "x_input.hpp"

namespace wren::app {
namespace {

using namespace std::chrono_literals;
using wren::testing::read_all;
namespace fs = std::filesystem;

class WorkspaceTimelineGui : public testing::DocumentWindowFixture {
 protected:
  static void SetUpTestSuite() {
    wren::testing::isolate_git_config();
    startApplication("com.wrenfold.tests.workspacetimeline");
  }
  std::unique_ptr<DocumentWindow> openWindow(const std::string& file) {
    auto window = makeWindow(file, notes.str());
    window->present();
    EXPECT_TRUE(testing::spinUntil([&] { return window->editor().isReady() && !window->model()->documentWorkPending(); }));
    return window;
  }
  void saveAs(DocumentWindow& window, const std::string& file, const std::string& text) {
    auto model = window.model();
    if (model->documentPath() != file) {
      bool opened = false;
      model->openPath(file, [&](bool) { opened = true; });
      ASSERT_TRUE(testing::spinUntil([&] { return opened && !model->documentWorkPending(); }));
    }
    model->editorTextDidChange(text);
    bool done = false;
    model->save([&](bool) { done = true; });
    ASSERT_TRUE(testing::spinUntil([&] { return done; }));
  }
  TimelinePanel& showTimeline(DocumentWindow& window) {
    window.panels().setShowingTimeline(true);
    TimelinePanel* panel = nullptr;
    EXPECT_TRUE(testing::spinUntil([&] {
      panel = dynamic_cast<TimelinePanel*>(window.content().panel(PanelState::ActivePane::timeline));
      return panel && panel->get_mapped();
    }));
    return *panel;
  }
  void TearDown() override {
    others.clear();
    testing::spinFor(50ms);
  }
  std::vector<std::unique_ptr<DocumentWindow>> others;
};

TEST_F(WorkspaceTimelineGui, ReturnInThePreviewRestoresTheVersionAndTheOtherWindowShowsIt) {
  const std::string x = notes.write("a/x.md", ""), y = notes.write("b/y.md", ""), z = notes.write("c/z.md", "");
  others.push_back(openWindow(x));
  DocumentWindow& restorer = *others.back();
  saveAs(restorer, x, "x1\n");
  saveAs(restorer, x, "x2\n");
  saveAs(restorer, y, "y1\n");
  saveAs(restorer, z, "z1\n");
  others.push_back(openWindow(x));
  DocumentWindow& viewer = *others.back();
  ASSERT_EQ(viewer.model()->markdownText(), "x2\n");

  TimelinePanel& panel = showTimeline(restorer);
  EXPECT_TRUE(panel.scopePicker().get_visible()) << "a window with a workspace offers both scopes";
  panel.showWorkspaceScope(true);
  ASSERT_TRUE(testing::spinUntil([&] { return panel.workspaceTimeline() && panel.workspaceTimeline()->listedCount() == 4; }));

  // The versions of x's folder, newest first: x2, then x1, which the restore goes back to.
  const auto& versions = panel.workspaceModel().history();
  std::vector<unsigned> folderA;
  for (unsigned i = 0; i < versions.size(); ++i) {
    if (fs::path(versions[i].folder).filename() == "a") folderA.push_back(i);
  }
  ASSERT_EQ(folderA.size(), 2u);
  // That row's own Restore… button, clicked with the pointer.
  std::vector<Gtk::Widget*> restoreButtons;
  ASSERT_TRUE(testing::spinUntil([&] {
    return (restoreButtons = testing::placedTopToBottom(panel, "rt.workspace.restore")).size() == versions.size();
  }));
  Gtk::Widget& button = *restoreButtons[folderA[1]];
  const auto middle = testing::surfacePoint(button, button.get_width() / 2.0, button.get_height() / 2.0);
  ASSERT_TRUE(middle);
  // The other window stands at the same place on the screen: the click goes to the one on top.
  ASSERT_TRUE(testing::xdotool({"windowraise", testing::xWindowId(restorer)}));
  ASSERT_TRUE(testing::clickAt(restorer, middle->first, middle->second));
  RestorePreviewSheet* sheet = nullptr;
  ASSERT_TRUE(testing::spinUntil([&] { return (sheet = panel.workspaceTimeline()->previewSheet()) && sheet->get_mapped(); }));
  EXPECT_EQ(read_all(x), "x2\n") << "the preview writes nothing";

  ASSERT_TRUE(testing::xdotool({"windowfocus", "--sync", testing::xWindowId(*sheet)}));
  ASSERT_TRUE(testing::spinUntil([&] { return sheet->is_active(); }));
  ASSERT_TRUE(testing::xtestKey("Return"));
  EXPECT_TRUE(testing::spinUntil([&] { return panel.workspaceTimeline()->previewSheet() == nullptr; }))
      << "the sheet closes once the restore is done";
  EXPECT_EQ(read_all(x), "x1\n");
  EXPECT_TRUE(testing::spinUntil([&] { return viewer.model()->markdownText() == "x1\n"; }))
      << viewer.model()->markdownText();
  EXPECT_FALSE(viewer.model()->hasUnsavedChanges());
}

// The shown device lines of a panel's rows, top to bottom.
std::vector<std::string> deviceLines(Gtk::Widget& panel) {
  std::vector<std::string> lines;
  for (Gtk::Widget* widget : testing::placedTopToBottom(panel, "rt.version.device")) {
    if (auto* label = dynamic_cast<Gtk::Label*>(widget)) lines.push_back(label->get_text());
  }
  return lines;
}

TEST_F(WorkspaceTimelineGui, AnotherDevicesVersionsNameTheirDeviceInBothScopesAndOneRestores) {
  const std::string root = fs::canonical(notes.path()).string();
  fs::create_directories(notes.path() / ".wren" / "history");
  const std::string x = notes.write("a/x.md", ""), y = notes.write("b/y.md", "");
  others.push_back(openWindow(x));
  DocumentWindow& window = *others.back();
  saveAs(window, y, "y here\n");
  saveAs(window, x, "x here\n");

  // Another device, with a data folder of its own, saves y twice and publishes its history;
  // this one brings it in.
  wren::testing::TempDir deskData;
  auto desk = std::make_shared<wrenfold_core::WrenCore>(deskData.str());
  std::string deskOne;
  {
    auto session = desk->newSession();
    session->setWorkspaceRoot(root);
    session->openFile(y);
    for (const char* text : {"desk one\n", "desk two\n"}) {
      session->setContent(text);
      session->saveFile();
    }
    deskOne = session->getGitHistory().commits.back().hash + "#b";
  }
  auto exported = desk->exportHistory(root, desk->newDeviceIdentity("Desk"), std::nullopt);
  ASSERT_TRUE(exported);
  core->importHistory(root, exported->pack, exported->refs);

  // The file scope on y lists the desk's versions beside this device's own.
  bool opened = false;
  window.model()->openPath(y, [&](bool) { opened = true; });
  ASSERT_TRUE(testing::spinUntil([&] { return opened && !window.model()->documentWorkPending(); }));
  TimelinePanel& panel = showTimeline(window);
  const std::vector<std::string> fromDesk{"Made on Desk", "Made on Desk"};
  EXPECT_TRUE(testing::spinUntil([&] { return deviceLines(panel) == fromDesk; })) << deviceLines(panel).size();

  panel.showWorkspaceScope(true);
  ASSERT_TRUE(testing::spinUntil([&] { return panel.workspaceTimeline() && panel.workspaceTimeline()->listedCount() == 4; }));
  ASSERT_TRUE(testing::spinUntil([&] { return deviceLines(*panel.workspaceTimeline()) == fromDesk; }))
      << "only the desk's two versions name a device";

  // The desk's first version of y, restored from this device's workspace timeline.
  panel.workspaceModel().previewRestore(deskOne);
  ASSERT_TRUE(testing::spinUntil([&] { return panel.workspaceModel().restorePreview().has_value(); }));
  EXPECT_EQ(panel.workspaceModel().restorePreview()->overwriteCount, 1u);
  panel.workspaceModel().confirmRestore();
  ASSERT_TRUE(testing::spinUntil([&] { return !panel.workspaceModel().isBusy() && read_all(y) == "desk one\n"; }))
      << read_all(y);
  EXPECT_EQ(panel.workspaceModel().restoreError(), std::nullopt);
  EXPECT_TRUE(testing::spinUntil([&] { return window.model()->markdownText() == "desk one\n"; }))
      << window.model()->markdownText();
}

}  // namespace
}  // namespace wren::app
