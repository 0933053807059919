// What is on screen when Save is pressed is what reaches the disk: words typed with real X key
// events and saved at once, 50 ms or 250 ms after the last key; the same through the close
// prompt's Save; and keys typed from the moment a new window maps, all in order.
#include <gtest/gtest.h>

#include <cstdlib>

#include "dialog_support.hpp"
#include "document_window_fixture.hpp"
#include "git_fixture.hpp"
#include "webkit_support.hpp"
#include "x_input.hpp"

namespace wren::app {
namespace {

using namespace std::chrono_literals;
using wren::testing::read_all;

class SaveHoldsTypedTextGui : public testing::DocumentWindowFixture {
 protected:
  static void SetUpTestSuite() {
    wren::testing::isolate_git_config();
    startApplication("com.wrenfold.tests.savetyped");
    installAccelerators(*application);
  }

  // A window on `path`, shown as the app shows it, focused for typing.
  std::unique_ptr<DocumentWindow> openFocused(const std::string& path) {
    auto window = makeWindow(path, notes.str());
    window->presentWhenReady();
    EXPECT_TRUE(testing::spinUntil([&] { return window->get_mapped(); }));
    EXPECT_TRUE(testing::xdotool({"windowfocus", "--sync", testing::xWindowId(*window)}));
    return window;
  }
  static std::string editorText(DocumentWindow& window) {
    return testing::evaluateToText(window.editor().webView(), "window.editor ? window.editor.getValue() : ''")
        .value_or("");
  }
};

TEST_F(SaveHoldsTypedTextGui, CtrlSRightAfterTypingSavesEveryWord) {
  const std::string path = notes.write("Note.md", "");
  auto window = openFocused(path);
  std::string expected;
  for (const int pause : {0, 50, 250}) {
    for (int round = 0; round < 20; ++round) {
      const std::string word = "w" + std::to_string(pause) + "r" + std::to_string(round) + " ";
      ASSERT_TRUE(testing::xtestType(word, 15ms));
      if (pause) testing::spinFor(std::chrono::milliseconds(pause));
      ASSERT_TRUE(testing::xtestKey("s", true));
      expected += word;
      ASSERT_TRUE(testing::spinUntil([&] { return read_all(path) == expected && window->get_title() == "Note.md"; }))
          << "after " << word << " the file holds \"" << read_all(path) << "\", the title is " << window->get_title();
    }
  }
  EXPECT_EQ(editorText(*window), expected);
}

TEST_F(SaveHoldsTypedTextGui, TheClosePromptsSaveSavesTheLastWord) {
  const std::string path = notes.write("Note.md", "");
  std::string expected;
  for (int round = 0; round < 3; ++round) {
    auto window = openFocused(path);
    ASSERT_TRUE(testing::spinUntil([&] { return editorText(*window) == expected; }));
    ASSERT_TRUE(testing::xtestKey("End", true));
    const std::string word = "closing" + std::to_string(round) + " ";
    // Closing at once, before the editor's change has reached the window.
    ASSERT_TRUE(testing::xtestType(word, 15ms));
    expected += word;
    window->close();
    ASSERT_TRUE(testing::spinUntil([] { return testing::openDialog() != nullptr; }));
    // As a click on the button does: answer, then close.
    AdwMessageDialog* dialog = testing::openDialog();
    adw_message_dialog_response(dialog, "save");
    gtk_window_close(GTK_WINDOW(dialog));
    ASSERT_TRUE(testing::spinUntil([&] { return !window->get_visible(); }));
    EXPECT_EQ(read_all(path), expected);
  }
}

// Keys typed as soon as the window maps and saved at once: the save need not wait for the
// editor, and the editor then shows exactly what was saved, brackets, quotes, Enter and Tab as
// typed, with the caret after them. (On a machine fast enough to have the editor ready first,
// what the editor made of the keys is saved; it must still be what it shows.)
TEST_F(SaveHoldsTypedTextGui, WhatIsSavedBeforeTheEditorIsReadyIsWhatItThenShows) {
  const std::string note = "# Note\n";
  const std::string path = notes.write("Note.md", note);
  auto window = openFocused(path);
  for (const char* key : {"a", "bracketleft", "apostrophe", "Return", "Tab", "b"}) {
    ASSERT_TRUE(testing::xtestKey(key));
    testing::spinFor(15ms);
  }
  ASSERT_TRUE(testing::xtestKey("s", true));
  bool savedBeforeReady = false;
  ASSERT_TRUE(testing::spinUntil([&] {
    if (read_all(path) == note || window->get_title() != "Note.md") return false;
    savedBeforeReady = !window->editor().isReady();
    return true;
  })) << "the file holds \"" << read_all(path) << "\", the title is " << window->get_title();
  const std::string saved = read_all(path);
  if (savedBeforeReady) {
    EXPECT_EQ(saved, "a['\n\tb" + note);
  }
  ASSERT_TRUE(testing::spinUntil([&] { return window->editor().isReady() && editorText(*window) == saved; }))
      << "saved \"" << saved << "\", the editor shows \"" << editorText(*window) << "\"";
  ASSERT_TRUE(testing::xtestType("c", 15ms));
  ASSERT_TRUE(testing::xtestKey("s", true));
  ASSERT_TRUE(testing::spinUntil([&] { return read_all(path) != saved && window->get_title() == "Note.md"; }));
  EXPECT_EQ(read_all(path), editorText(*window));
  if (savedBeforeReady) {
    EXPECT_EQ(read_all(path), "a['\n\tbc" + note) << "typing goes on after the keys typed ahead";
  }
}

// Keys sent every 30 ms from the moment the window maps all reach the note, in order. On a busy
// machine they may still be arriving long after the last was sent: the wait lasts while the note
// keeps growing as a start of the typed text, and ends at once when it stops being one.
TEST_F(SaveHoldsTypedTextGui, KeysTypedFromTheMomentTheWindowMapsAllArrive) {
  const char* seconds = std::getenv("WREN_TYPING_SECONDS");
  const int keys = static_cast<int>((seconds ? std::atof(seconds) : 3.0) * 1000 / 30);
  std::string typed;
  for (int i = 0; typed.size() < static_cast<size_t>(keys); ++i) typed += "k" + std::to_string(i) + " ";
  const std::string path = notes.write("Note.md", "");
  auto window = openFocused(path);
  ASSERT_TRUE(testing::xtestType(typed, 30ms));
  std::string arrived;
  for (size_t before = std::string::npos; arrived != typed && arrived.size() != before;) {
    before = arrived.size();
    testing::spinUntil([&] {
      arrived = editorText(*window);
      return arrived == typed || arrived.size() != before || !typed.starts_with(arrived);
    });
    ASSERT_TRUE(typed.starts_with(arrived)) << "the note holds \"" << arrived << "\"";
  }
  ASSERT_EQ(arrived, typed);
  ASSERT_TRUE(testing::spinUntil([&] { return window->model()->markdownText() == typed; }));
}

}  // namespace
}  // namespace wren::app
