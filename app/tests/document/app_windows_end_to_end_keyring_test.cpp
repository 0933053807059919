// The application's windows as a user meets them, on the real application object on a private
// session bus: a note opened by a second launch of the built app (which hands the path to this
// one) or from Open Recent after its window was closed opens again as a window on it, with its
// text, twenty times; a first open that fails leaves no window behind; and a quit with three
// unsaved windows that is cancelled at any prompt leaves every window open on its text.
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "dialog_support.hpp"
#include "features.hpp"
#include "document/gtk/document_window.hpp"
#include "shell/gtk/wrenfold_application.hpp"
#include "temp_dir.hpp"
#include "webkit_support.hpp"
#include "x_input.hpp"

namespace wren::app {
namespace {

using namespace std::chrono_literals;
using wren::testing::read_all;

int gtkCriticals = 0;

class AppWindows : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_log_set_handler("Gtk", G_LOG_LEVEL_CRITICAL,
                      [](const gchar*, GLogLevelFlags, const gchar* message, gpointer) {
                        ++gtkCriticals;
                        g_printerr("Gtk-CRITICAL: %s\n", message);
                      },
                      nullptr);
    application = WrenfoldApplication::create(appFeatures());
    ASSERT_TRUE(application->register_application());
  }

  // The editor windows on screen.
  static std::vector<DocumentWindow*> shownWindows() {
    std::vector<DocumentWindow*> shown;
    for (Gtk::Window* window : application->get_windows()) {
      auto* document = dynamic_cast<DocumentWindow*>(window);
      if (document && document->get_visible()) shown.push_back(document);
    }
    return shown;
  }
  static DocumentWindow* shownWindowOn(const std::string& path) {
    for (DocumentWindow* window : shownWindows()) {
      if (window->model()->documentPath() == path) return window;
    }
    return nullptr;
  }
  static DocumentWindow* waitForReadyWindowOn(const std::string& path) {
    DocumentWindow* found = nullptr;
    testing::spinUntil([&] {
      found = shownWindowOn(path);
      return found && found->get_mapped() && found->editor().isReady();
    });
    return found && found->editor().isReady() ? found : nullptr;
  }
  static std::string editorText(DocumentWindow& window) {
    return testing::evaluateToText(window.editor().webView(), "window.editor ? window.editor.getValue() : ''")
        .value_or("");
  }
  // What the page shows and what the window holds are the same text.
  static bool shows(DocumentWindow& window, const std::string& text) {
    return testing::spinUntil([&] { return window.model()->markdownText() == text && editorText(window) == text; });
  }

  // Runs the built app with `file`: it finds this one on the session bus and hands the path over.
  static void launchAgainWith(const std::string& file) {
    const std::string exe = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "wrenfold").string();
    GError* error = nullptr;
    GSubprocess* process =
        g_subprocess_new(G_SUBPROCESS_FLAGS_NONE, &error, exe.c_str(), file.c_str(), static_cast<const char*>(nullptr));
    ASSERT_TRUE(process) << error->message;
    bool done = false;
    g_subprocess_wait_async(
        process, nullptr, [](GObject*, GAsyncResult*, gpointer flag) { *static_cast<bool*>(flag) = true; }, &done);
    EXPECT_TRUE(testing::spinUntil([&] { return done; }));
    EXPECT_TRUE(g_subprocess_get_successful(process));
    g_object_unref(process);
  }

  // A window the user keeps open while others come and go, so the application stays up.
  static DocumentWindow* openHost() {
    application->activate();
    DocumentWindow* host = nullptr;
    testing::spinUntil([&] {
      const auto shown = shownWindows();
      host = shown.empty() ? nullptr : shown.front();
      return host && host->editor().isReady();
    });
    return host;
  }

  // Gives the window the X input focus; its editor has the window's focus from the start.
  static bool focus(Gtk::Window& window) {
    return testing::xdotool({"windowfocus", testing::xWindowId(window)}) &&
           testing::spinUntil([&] { return window.is_active(); });
  }

  // Types at the end of the window's note, saves and closes, all by keys.
  static void typeSaveAndClose(DocumentWindow& window, const std::string& path, const std::string& word) {
    ASSERT_TRUE(focus(window));
    ASSERT_TRUE(testing::chord("End", {"Control_L"}));
    const std::string before = window.model()->markdownText();
    ASSERT_TRUE(testing::xtestType(word, 12ms));
    ASSERT_TRUE(shows(window, before + word));
    ASSERT_TRUE(testing::xtestKey("s", true));
    ASSERT_TRUE(testing::spinUntil([&] { return read_all(path) == before + word; })) << read_all(path);
    ASSERT_TRUE(testing::spinUntil([&] { return !window.model()->hasUnsavedChanges(); }));
    DocumentWindow* closing = &window;
    ASSERT_TRUE(testing::xtestKey("w", true));
    ASSERT_TRUE(testing::spinUntil([&] {
      const auto shown = shownWindows();
      return std::find(shown.begin(), shown.end(), closing) == shown.end();
    }));
  }

  static inline Glib::RefPtr<WrenfoldApplication> application;
  wren::testing::TempDir notes;
};

// Each round opens the note by one road, checks the window shows its text, adds a word, saves it
// and closes the window again with Ctrl+W.
TEST_F(AppWindows, AClosedNoteOpensAgainTwentyTimesFromTheCommandLineAndFromOpenRecent) {
  const std::string path = notes.write("note.md", "note");
  DocumentWindow* host = openHost();
  ASSERT_TRUE(host);
  const struct {
    const char* road;
    std::function<DocumentWindow*()> open;
  } roads[] = {
      {"command line",
       [&] {
         launchAgainWith(path);
         return waitForReadyWindowOn(path);
       }},
      {"Open Recent",
       [&] {
         // A new window, and in it the note from the recent list the menu shows.
         const auto before = shownWindows();
         application->activate_action("new-window");
         DocumentWindow* fresh = nullptr;
         testing::spinUntil([&] {
           for (DocumentWindow* window : shownWindows()) {
             if (std::find(before.begin(), before.end(), window) == before.end()) fresh = window;
           }
           return fresh && fresh->editor().isReady();
         });
         if (!fresh) return static_cast<DocumentWindow*>(nullptr);
         const auto recent = fresh->model()->recentFiles();
         EXPECT_NE(std::find(recent.begin(), recent.end(), path), recent.end()) << "the menu offers the note";
         fresh->activate_action("win.open-recent-file", Glib::Variant<Glib::ustring>::create(path));
         return waitForReadyWindowOn(path);
       }},
  };
  std::string text = "note";
  for (const auto& road : roads) {
    for (int round = 0; round < 20; ++round) {
      SCOPED_TRACE(std::string(road.road) + ", round " + std::to_string(round));
      DocumentWindow* window = road.open();
      ASSERT_TRUE(window) << "no window on the note";
      ASSERT_TRUE(shows(*window, text)) << window->model()->markdownText();
      const std::string word = " r" + std::to_string(round);
      typeSaveAndClose(*window, path, word);
      text += word;
      EXPECT_EQ(shownWindows(), std::vector<DocumentWindow*>{host});
    }
  }
  EXPECT_EQ(gtkCriticals, 0);
}

// A note that cannot be opened leaves no window behind: the error is told over the window that
// stays, or on its own when the app has no other window.
TEST_F(AppWindows, AFailedFirstOpenLeavesNoWindow) {
  const std::string notUtf8 = notes.write("latin1.md", std::string("caf\xe9", 4));
  const std::string tooLarge = notes.file("large.md");
  std::ofstream(tooLarge) << std::string(52'428'801, 'x');
  const struct {
    std::string path;
    std::string message;
  } files[] = {
      {notUtf8, "\u201Clatin1.md\u201D is not UTF-8 text, so it cannot be opened here."},
      {tooLarge, "The file is larger than 50 MB."},
  };
  for (const bool withHost : {false, true}) {
    DocumentWindow* host = withHost ? openHost() : nullptr;
    for (const auto& file : files) {
      SCOPED_TRACE(file.path + (withHost ? " beside another window" : " as the only window"));
      launchAgainWith(file.path);
      AdwMessageDialog* alert = nullptr;
      ASSERT_TRUE(testing::spinUntil([&] { return (alert = testing::openDialog()) != nullptr; }));
      EXPECT_STREQ(adw_message_dialog_get_heading(alert), "Could Not Open File");
      EXPECT_TRUE(std::string(adw_message_dialog_get_body(alert)).starts_with(file.message))
          << adw_message_dialog_get_body(alert);
      EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(alert)), host ? GTK_WINDOW(host->gobj()) : nullptr);
      const auto left = host ? std::vector{host} : std::vector<DocumentWindow*>{};
      EXPECT_TRUE(testing::spinUntil([&] { return shownWindows() == left; })) << shownWindows().size() << " windows";
      ASSERT_TRUE(focus(*Glib::wrap(GTK_WINDOW(alert))));
      ASSERT_TRUE(testing::xtestKey("Return"));
      ASSERT_TRUE(testing::spinUntil([] { return testing::openDialog() == nullptr; }));
    }
  }
}

// Three windows with unsaved words; the quit is answered with Save (Return) until the prompt at
// which it is cancelled (Escape).
TEST_F(AppWindows, CancellingAQuitAtAnyPromptLeavesEveryWindowOpenWithItsText) {
  for (int cancelAt = 0; cancelAt < 3; ++cancelAt) {
    SCOPED_TRACE("cancelled at prompt " + std::to_string(cancelAt + 1));
    std::vector<std::string> paths;
    std::vector<DocumentWindow*> windows;
    for (int i = 0; i < 3; ++i) {
      paths.push_back(notes.write("quit" + std::to_string(cancelAt) + std::to_string(i) + ".md", "saved"));
      launchAgainWith(paths.back());
      windows.push_back(waitForReadyWindowOn(paths.back()));
      ASSERT_TRUE(windows.back());
      ASSERT_TRUE(focus(*windows.back()));
      ASSERT_TRUE(testing::chord("End", {"Control_L"}));
      ASSERT_TRUE(testing::xtestType(" typed", 12ms));
      ASSERT_TRUE(shows(*windows.back(), "saved typed"));
    }
    ASSERT_TRUE(testing::xtestKey("q", true));
    for (int prompt = 0; prompt <= cancelAt; ++prompt) {
      AdwMessageDialog* question = nullptr;
      ASSERT_TRUE(testing::spinUntil([&] { return (question = testing::openDialog()) != nullptr; }));
      EXPECT_STREQ(adw_message_dialog_get_heading(question), "Save Changes?");
      ASSERT_TRUE(focus(*Glib::wrap(GTK_WINDOW(question))));
      ASSERT_TRUE(testing::xtestKey(prompt == cancelAt ? "Escape" : "Return"));
      ASSERT_TRUE(testing::spinUntil([&] {
        AdwMessageDialog* now = testing::openDialog();
        return now != question;
      }));
    }
    testing::spinFor(300ms);
    EXPECT_EQ(testing::openDialog(), nullptr) << "the quit went on asking";
    int saved = 0;
    for (size_t i = 0; i < windows.size(); ++i) {
      EXPECT_EQ(shownWindowOn(paths[i]), windows[i]) << "window " << i << " closed";
      if (shownWindowOn(paths[i]) != windows[i]) continue;
      EXPECT_TRUE(shows(*windows[i], "saved typed")) << "window " << i;
      saved += read_all(paths[i]) == "saved typed";
    }
    EXPECT_EQ(saved, cancelAt) << "each Save before the Cancel wrote its note";
    for (DocumentWindow* window : windows) {
      if (shownWindowOn(window->model()->documentPath().value_or("")) == window) window->closeAnswered();
    }
    ASSERT_TRUE(testing::spinUntil([] { return shownWindows().empty(); }));
  }
}

}  // namespace
}  // namespace wren::app
