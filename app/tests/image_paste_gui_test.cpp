// Ctrl+V in a window's editor with real key events: an image on the clipboard lands beside the
// note and its link in the text; text on the clipboard is the editor's own paste and writes no
// image; an untitled note asks to be saved first.
#include <gtest/gtest.h>

#include <filesystem>

#include "document_window_fixture.hpp"
#include "webkit_support.hpp"
#include "x_input.hpp"

namespace wren::app {
namespace {

// Sends a real Ctrl+V to an editor window and watches what comes of it in the page and on disk. A
// test first opens a window with the keyboard focus in its editor, then fills the clipboard, then
// sends the key; the key goes to whatever has the focus, so that order matters. The key, the
// clipboard and the web page work asynchronously, so results are awaited by polling while the main
// loop runs. The text is read from the page itself by script, not from the model.
const unsigned char kOnePixelPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
    0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
    0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78,
    0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x00, 0x05, 0x00, 0x01, 0xff, 0x89, 0x99,
    0x3d, 0x1d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82,
};

class ImagePasteGui : public testing::DocumentWindowFixture {
 protected:
  static void SetUpTestSuite() { startApplication("com.wrenfold.tests.imagepaste"); }

  // Uses EXPECT and not ASSERT because ASSERT returns without a value, which a function with a
  // result cannot do. After a failed wait the test therefore still gets its window and goes on.
  std::unique_ptr<DocumentWindow> openFocused(const std::optional<std::string>& path) {
    auto window = makeWindow(path, std::nullopt);
    window->presentWhenReady();
    // The page loads on its own schedule, so a mapped window may not have a working editor yet;
    // both are awaited before the click.
    EXPECT_TRUE(testing::spinUntil([&] { return window->get_mapped() && window->editor().isReady(); }));
    EXPECT_TRUE(testing::focusAndClick(*window, window->editor().widget()));
    // The click takes effect through the main loop, so a key sent before the focus has moved could
    // miss the editor.
    EXPECT_TRUE(testing::spinUntil([&] { return window->get_focus() == &window->editor().widget(); }));
    return window;
  }
  // GBytes copies the data, the provider holds its own reference to it and the clipboard its own
  // to the provider, so both local references are released here.
  static void putOnClipboard(DocumentWindow& window, const char* mimeType, const std::string& bytes) {
    GBytes* data = g_bytes_new(bytes.data(), bytes.size());
    GdkContentProvider* provider = gdk_content_provider_new_for_bytes(mimeType, data);
    gdk_clipboard_set_content(gtk_widget_get_clipboard(GTK_WIDGET(window.gobj())), provider);
    g_object_unref(provider);
    g_bytes_unref(data);
  }
  // Gives an empty string when the page has no editor yet or the script fails, as well as for an
  // empty note, so it can be polled while the page is loading.
  static std::string editorText(DocumentWindow& window) {
    return testing::evaluateToText(window.editor().webView(), "window.editor ? window.editor.getValue() : ''")
        .value_or("");
  }
  size_t assetCount(const std::string& folder) {
    const auto assets = notes.path() / folder / "assets";
    // Iterating over a missing directory would throw, and a missing folder is the expected state
    // when nothing was pasted.
    if (!std::filesystem::exists(assets)) return 0;
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(assets), {}));
  }
};

TEST_F(ImagePasteGui, AnImageOnTheClipboardLandsBesideTheNoteAndItsLinkInTheText) {
  const std::string path = notes.write("trip/Note.md", "hello ");
  auto window = openFocused(path);
  // The cursor can be placed after the text only once the note's text has reached the page.
  ASSERT_TRUE(testing::spinUntil([&] { return editorText(*window) == "hello "; }));
  // Columns count from 1, so column 7 is just behind the six characters of "hello ". The closing
  // '' gives the script a plain string as its result.
  testing::evaluateToText(window->editor().webView(),
                          "window.editor.setPosition({lineNumber: 1, column: 7}); ''");
  // The length is passed because the image contains NUL bytes, at which a plain C string would
  // end.
  putOnClipboard(*window, "image/png", std::string(reinterpret_cast<const char*>(kOnePixelPng), sizeof kOnePixelPng));
  ASSERT_TRUE(testing::xtestKey("v", true));
  // The file name depends on the real clock here, so the wait looks for the fixed part of the
  // link.
  ASSERT_TRUE(testing::spinUntil([&] { return editorText(*window).find("![](assets/pasted-") != std::string::npos; }))
      << editorText(*window);
  const std::string text = editorText(*window);
  EXPECT_TRUE(text.starts_with("hello ![](assets/pasted-")) << text;
  ASSERT_EQ(assetCount("trip"), 1u);
  // Exactly one file is in the folder, as asserted above, so the first entry is the pasted image
  // whatever the directory order.
  const auto image = std::filesystem::directory_iterator(notes.path() / "trip" / "assets")->path();
  EXPECT_EQ(text, "hello ![](assets/" + image.filename().string() + ")");
  EXPECT_EQ(std::filesystem::file_size(image), sizeof kOnePixelPng);
}

TEST_F(ImagePasteGui, TextOnTheClipboardIsTheEditorsOwnPaste) {
  const std::string path = notes.write("words/Note.md", "");
  auto window = openFocused(path);
  gdk_clipboard_set_text(gtk_widget_get_clipboard(GTK_WIDGET(window->gobj())), "plain words");
  ASSERT_TRUE(testing::xtestKey("v", true));
  // The wait is for the exact text, so a link added to the words would fail it.
  ASSERT_TRUE(testing::spinUntil([&] { return editorText(*window) == "plain words"; })) << editorText(*window);
  EXPECT_EQ(assetCount("words"), 0u);
}

TEST_F(ImagePasteGui, AnUntitledNoteAsksToBeSavedFirst) {
  auto window = openFocused(std::nullopt);
  std::vector<std::string> alerts;
  // Connected before the key is sent, so that the alert cannot be missed; just the title is kept.
  window->model()->alert.connect([&](const std::string& title, const std::string&) { alerts.push_back(title); });
  putOnClipboard(*window, "image/png", std::string(reinterpret_cast<const char*>(kOnePixelPng), sizeof kOnePixelPng));
  ASSERT_TRUE(testing::xtestKey("v", true));
  ASSERT_TRUE(testing::spinUntil([&] { return !alerts.empty(); }));
  EXPECT_EQ(alerts, (std::vector<std::string>{"Save First"}));
  EXPECT_EQ(editorText(*window), "");
}

}  // namespace
}  // namespace wren::app
