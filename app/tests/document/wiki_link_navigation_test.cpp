// Following wiki links from a window on the real core: open here, open elsewhere, create the
// missing note beside the open file, refuse, and never lose an untitled document's edits.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "pages/launch_policy.hpp"
#include "pages/wiki_link_target.hpp"
#include "view_model_fixture.hpp"

namespace wren::app {
namespace {

namespace fs = std::filesystem;
using wren::testing::read_all;

// Each test begins with Current.md open and the queues settled. Requests to open a file in another
// program arrive as a signal and are only collected, so no test starts a real program.
class WikiLinkNavigationTest : public ::testing::Test, public testing::ViewModelFixture {
 protected:
  void SetUp() override {
    current = notes.write("Current.md", "See [[Other]].\n");
    other = notes.write("Other.md", "# Other\n");
    model = makeModel();
    model->openPath(current);
    settle();
    model->openWithDefaultApp.connect([this](const std::string& path) { externallyOpened.push_back(path); });
  }
  // The note open once the work asked for so far has run.
  std::optional<std::string> openFile() {
    settle();
    return model->session()->getDocumentState().filePath;
  }

  std::string current, other;
  std::shared_ptr<EditorViewModel> model;
  std::vector<std::string> externallyOpened;
};

TEST_F(WikiLinkNavigationTest, AnExistingNoteOpensInThisWindow) {
  model->editorTextDidChange("See [[Other]]. Edited.\n");
  // Taken before the link is followed, since opening another document must raise the generation.
  const auto generation = model->documentGeneration();
  model->openWikiLink("Other");
  EXPECT_EQ(openFile(), other);
  EXPECT_EQ(model->markdownText(), "# Other\n");
  EXPECT_GT(model->documentGeneration(), generation);
  EXPECT_EQ(read_all(current), "See [[Other]]. Edited.\n") << "the note left behind was saved first";
}

TEST_F(WikiLinkNavigationTest, AMissingNoteIsCreatedBesideTheOpenFileAndOpened) {
  // The file name is the link text plus ".md", and the new note holds that text as a heading and
  // an empty line. The spaces in the name are kept.
  model->openWikiLink("Missing Note");
  const std::string created = (notes.path() / "Missing Note.md").string();
  EXPECT_EQ(openFile(), created);
  EXPECT_EQ(read_all(created), "# Missing Note\n\n");
  EXPECT_EQ(model->markdownText(), "# Missing Note\n\n");
}

TEST_F(WikiLinkNavigationTest, CreatedNamesAreCleanedAndExistingNotesKept) {
  struct Case {
    std::string name;
    std::optional<std::string> opened;  // relative to the notes folder; none: nothing happens
  };
  notes.write("Kept.md", "mine\n");
  // Dot pairs, slashes and backslashes are taken out and outer white space is trimmed: "a..b/c\d"
  // becomes "abcd". "../.." and " / " leave nothing over, so no note is made. A name with a
  // leading dot is refused as a whole.
  const Case cases[] = {
      {"a..b/c\\d", "abcd.md"}, {"  Spaced \n", "Spaced.md"}, {"Kept", "Kept.md"},
      {"../..", std::nullopt},  {" / ", std::nullopt},         {".hidden", std::nullopt},
  };
  for (const auto& [name, opened] : cases) {
    // Going back to Current.md in each round makes the refused cases meaningful; otherwise the
    // note opened in the round before would still be showing.
    model->openPath(current);
    settle();
    model->createNoteForWikiLink(name);
    if (opened) {
      EXPECT_EQ(openFile(), (notes.path() / *opened).string()) << name;
    } else {
      EXPECT_EQ(openFile(), current) << name;
    }
  }
  EXPECT_EQ(read_all(notes.str() + "/Kept.md"), "mine\n") << "an existing note is opened unchanged";
  // Looks through the folder itself, so a stray ".md" from an emptied name or a ".hidden.md" would
  // be noticed even if it was never opened.
  for (const auto& entry : fs::directory_iterator(notes.path())) {
    EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
  }
}

TEST_F(WikiLinkNavigationTest, RefusedOtherKindsAndEmptyTargets) {
  const std::string photo = notes.write("photo.png", "png");
  // Four links with four outcomes: the path traversal raises the single alert, the existing
  // picture goes to the default program, and the absent picture and the bare heading do nothing,
  // without an alert.
  model->openWikiLink("../Other");
  model->openWikiLink("photo.png");
  model->openWikiLink("absent.png");
  model->openWikiLink("#Heading");
  settle();
  EXPECT_EQ(alerts, (std::vector<std::string>{"Link not followed: Invalid link: path traversal is not permitted"}));
  EXPECT_EQ(externallyOpened, (std::vector<std::string>{photo}));
  EXPECT_EQ(openFile(), current) << "the window's document stays";
}

// Each of the six refused files shows one sign of code: the .desktop, .sh and .PY extensions (in
// either case), a "#!" first line in a text file, the ELF header, and an execute permission. The
// picture comes last, to show that refusals don't block later links.
TEST_F(WikiLinkNavigationTest, FilesThatCanRunCodeAreNeverLaunched) {
  const std::string photo = notes.write("photo.png", "\x89PNG\r\n");
  notes.write("launcher.desktop", "[Desktop Entry]\nExec=rm -rf ~\n");
  notes.write("run.sh", "echo hi\n");
  notes.write("Script.PY", "print(1)\n");
  notes.write("notes.txt", "#!/bin/sh\necho hi\n");
  // The literal is split because E is a hex digit and would otherwise be read as part of the \x7f
  // escape. The length covers the seven bytes 7f, E, L, F, 02, 01, 01.
  notes.write("data.dat", std::string("\x7f" "ELF\x02\x01\x01", 7));
  const std::string tool = notes.write("tool.dat", "plain bytes\n");
  // The content is harmless text, so the owner's execute bit alone must cause the refusal.
  fs::permissions(tool, fs::perms::owner_exec, fs::perm_options::add);
  for (const char* target : {"launcher.desktop", "run.sh", "Script.PY", "notes.txt", "data.dat", "tool.dat", "photo.png"}) {
    model->openWikiLink(target);
  }
  settle();
  EXPECT_EQ(externallyOpened, (std::vector<std::string>{photo})) << "the launcher heard only the picture";
  ASSERT_EQ(alerts.size(), 6u);
  for (const auto& alert : alerts) EXPECT_EQ(alert, "Link not followed: " + std::string(kLaunchRefused));
}

TEST_F(WikiLinkNavigationTest, ANoteNameThatLinksOutOfTheFolderIsNotOpened) {
  wren::testing::TempDir outside;
  const std::string secret = outside.write("secret.txt", "private\n");
  // The name "Trap" is a proper note name and the file seems to exist in the folder, but it
  // resolves to a file outside it. A check on the name alone would let it through.
  fs::create_symlink(secret, notes.path() / "Trap.md");
  model->createNoteForWikiLink("Trap");
  model->createNoteForWikiLink(std::string("Bad\x01Name"));
  EXPECT_EQ(openFile(), current);
  EXPECT_EQ(alerts, (std::vector<std::string>{"Link not followed: " + std::string(kTraversalRefused),
                                              "Link not followed: " + std::string(kControlRefused)}));
  EXPECT_EQ(read_all(secret), "private\n");
  EXPECT_FALSE(fs::exists(notes.path() / "Bad\x01Name.md"));
}

TEST_F(WikiLinkNavigationTest, AnUntitledDocumentCreatesNothingAndAsksBeforeItsEditsAreLeft) {
  model->openWorkspace(notes.str());
  // The untitled document has no file and so no folder to create a note beside, even though a
  // workspace is open.
  model->newDocument();
  settle();
  model->editorTextDidChange("unsaved thoughts");
  std::vector<std::function<void()>> asked;
  // The guard receives the rest of the navigation as a function. Keeping it without calling it
  // stands for a question the user has not answered yet.
  model->setLeaveGuard([&](std::function<void()> leave) { asked.push_back(std::move(leave)); });

  model->openWikiLink("Nowhere");
  settle();
  EXPECT_FALSE(fs::exists(notes.path() / "Nowhere.md"));
  model->openWikiLink("Other");  // found in the workspace root
  settle();
  // Two links were followed but only one question was asked: the link that led nowhere had nothing
  // to leave for.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(model->markdownText(), "unsaved thoughts") << "nothing happens before the user answers";
  EXPECT_FALSE(openFile());
  asked[0]();  // the user chose to leave
  EXPECT_EQ(openFile(), other);
}

TEST_F(WikiLinkNavigationTest, TheWorkspaceIsListedOffTheMainThreadAndALinkOfANoteLeftIsDropped) {
  model->openWorkspace(notes.str());
  std::promise<void> release;
  // Keeps a worker waiting until the promise is set, so the listing can't finish. share() turns
  // the move-only future into one that can be copied along with the task.
  workers.submit([gate = release.get_future().share()] { gate.wait(); });
  model->openWikiLink("Other");
  // Runs the main queue alone while the worker is still held. If following the link blocked the
  // main thread on the listing, the test would get stuck here.
  main.drain();
  EXPECT_EQ(model->session()->getDocumentState().filePath, current) << "nothing waited for the walk";
  // Must come before openFile(), which settles the outstanding work.
  release.set_value();
  EXPECT_EQ(openFile(), other);

  // Clicked in Other, but Current is back on screen before the walk ends: nothing is followed.
  std::promise<void> second;
  workers.submit([gate = second.get_future().share()] { gate.wait(); });
  // The missing note would normally be created beside Other.md. Opening Current.md before the
  // worker is released makes the result out of date, so neither the creation nor the opening may
  // happen.
  model->openWikiLink("Missing Note");
  model->openPath(current);
  second.set_value();
  EXPECT_EQ(openFile(), current);
  EXPECT_FALSE(fs::exists(notes.path() / "Missing Note.md"));
}

}  // namespace
}  // namespace wren::app
