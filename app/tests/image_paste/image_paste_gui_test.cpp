// Pasting into a window's editor with real key events and a clipboard set through GDK: a
// clipboard that offers an image (alone, beside text, as a texture) pastes that image, stored
// beside the note and linked at the cursor, for Ctrl+V and Ctrl+Shift+V alike, and never its bytes
// as text; the page's own paste of an image lands the same way; text is the editor's own paste,
// plain (unfenced) under Ctrl+Shift+V; an untitled note or a failure says so.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "document_window_fixture.hpp"
#include "webkit_support.hpp"
#include "x_input.hpp"

namespace wren::app {
namespace {

// Pastes and drops images into the editor of a real window and checks both places where the result
// shows: the text in the page and the files in the assets folder beside the note. Each round
// offers content through the clipboard, an event made in the page or a signal on the drop
// controller, then polls, because the paste finishes later. The rounds that share a window first
// clear the assets folder and reset the text, so one stored file means one pasted image. Failures
// are observed through the model's alert signal.
const unsigned char kOnePixelPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
    0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
    0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78,
    0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x00, 0x05, 0x00, 0x01, 0xff, 0x89, 0x99,
    0x3d, 0x1d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82,
};
// The length is passed explicitly because the data contains zero bytes, at which a plain C string
// would end.
const std::string kPng(reinterpret_cast<const char*>(kOnePixelPng), sizeof kOnePixelPng);
const std::string kDrawing = "<svg viewBox=\"0 0 1 1\"><rect/></svg>";

using Offer = Glib::RefPtr<Gdk::ContentProvider>;

// Offers raw bytes under image/png alone, with no texture beside them, so they can be stored
// exactly as given.
Offer imageOffer() { return Gdk::ContentProvider::create("image/png", Glib::Bytes::create(kPng.data(), kPng.size())); }

Offer textOffer(const std::string& text) {
  // The value must be initialised with its type before it is set. GDK then offers it as a typed
  // string and converts it to the text formats a reader asks for.
  Glib::Value<Glib::ustring> value;
  value.init(value.value_type());
  value.set(text);
  return Gdk::ContentProvider::create(value);
}

// A picture as another GTK program copies it: a texture, which GDK serialises on request.
Offer textureOffer() {
  // The image is decoded here and encoded again when someone reads the clipboard, so the bytes
  // that arrive need not equal kPng.
  auto texture = Gdk::Texture::create_from_bytes(Glib::Bytes::create(kPng.data(), kPng.size()));
  Glib::Value<Glib::RefPtr<Gdk::Texture>> value;
  value.init(value.value_type());
  value.set(texture);
  return Gdk::ContentProvider::create(value);
}

// How the user pastes.
enum class Paste { keys, plainKeys, pageEvent };

class ImagePasteGui : public testing::DocumentWindowFixture {
 protected:
  static void SetUpTestSuite() { startApplication("com.wrenfold.tests.imagepaste"); }

  // Without a path the window holds an untitled note. The click waits for a mapped window and a
  // ready editor, and the return waits for the web view to have the focus, since the test's key
  // events go to whatever holds it. EXPECT is used because ASSERT cannot return from a function
  // with a result.
  std::unique_ptr<DocumentWindow> openFocused(const std::optional<std::string>& path) {
    auto window = makeWindow(path, std::nullopt);
    window->presentWhenReady();
    EXPECT_TRUE(testing::spinUntil([&] { return window->get_mapped() && window->editor().isReady(); }));
    EXPECT_TRUE(testing::focusAndClick(*window, window->editor().widget()));
    EXPECT_TRUE(testing::spinUntil([&] { return window->get_focus() == &window->editor().widget(); }));
    return window;
  }
  // Joins the offers into one provider, so a single clipboard content can carry an image and text
  // in either order.
  static void putOnClipboard(DocumentWindow& window, const std::vector<Offer>& offers) {
    window.get_clipboard()->set_content(Gdk::ContentProvider::create(offers));
  }
  static void paste(DocumentWindow& window, Paste how) {
    switch (how) {
      case Paste::keys:
        ASSERT_TRUE(testing::xtestKey("v", true));
        break;
      case Paste::plainKeys:
        ASSERT_TRUE(testing::chord("v", {"Control_L", "Shift_L"}));
        break;
      // Base64 carries the binary image through the script's text intact. The event brings its own
      // data, so the image is expected even though the clipboard holds only words in that case.
      case Paste::pageEvent:
        // A paste the page sees with an image in it, as WebKit hands one over.
        testing::evaluateToText(window.editor().webView(),
                                "var data = new DataTransfer();"
                                "data.items.add(new File([Uint8Array.from(atob('" +
                                    Glib::Base64::encode(kPng) +
                                    "'), function (c) { return c.charCodeAt(0); })], 'a.png', {type: 'image/png'}));"
                                "document.getElementById('container').dispatchEvent(new ClipboardEvent('paste', "
                                "{clipboardData: data, bubbles: true, cancelable: true})); ''");
        break;
    }
  }
  // Gives an empty string while the page has no editor or the script yields nothing, so that
  // polling can simply ask again.
  static std::string editorText(DocumentWindow& window) {
    return testing::evaluateToText(window.editor().webView(), "window.editor ? window.editor.getValue() : ''")
        .value_or("");
  }
  // A missing folder counts as no images; iterating over it would throw. The order of the entries
  // is unspecified, so callers index the result only after checking that it holds one.
  std::vector<std::filesystem::path> assets(const std::string& folder) {
    const auto assets = notes.path() / folder / "assets";
    if (!std::filesystem::exists(assets)) return {};
    return {std::filesystem::directory_iterator(assets), {}};
  }
  static std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
};

TEST_F(ImagePasteGui, AClipboardWithAnImagePastesTheImageAndTextIsTheEditorsOwnPaste) {
  struct Case {
    const char* name;
    std::vector<Offer> clipboard;
    Paste how;
    // What follows "hello " in the editor; none: a link to the one image stored.
    std::optional<std::string> text;
    // The stored image's bytes, when they are known beforehand.
    bool storedAsGiven = true;
  };
  // The mixed offers put the image first in one case and last in the other, and it must win both
  // times. The drawing is image markup offered as text, so it must arrive word for word with
  // nothing stored.
  const Case cases[] = {
      {"an image, Ctrl+V", {imageOffer()}, Paste::keys, std::nullopt},
      {"an image with text, Ctrl+V", {imageOffer(), textOffer("words")}, Paste::keys, std::nullopt},
      {"an image, Ctrl+Shift+V", {imageOffer()}, Paste::plainKeys, std::nullopt},
      {"an image with text, Ctrl+Shift+V", {textOffer("words"), imageOffer()}, Paste::plainKeys, std::nullopt},
      {"a copied texture, Ctrl+V", {textureOffer()}, Paste::keys, std::nullopt, false},
      {"the page's own paste of an image", {textOffer("words")}, Paste::pageEvent, std::nullopt},
      {"text, Ctrl+V", {textOffer("plain words")}, Paste::keys, "plain words"},
      {"a drawing as text, Ctrl+Shift+V", {textOffer(kDrawing)}, Paste::plainKeys, kDrawing},
  };
  const std::string path = notes.write("trip/Note.md", "");
  auto window = openFocused(path);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(notes.path() / "trip" / "assets");
    // Columns count from one, so column 7 is just after the six characters of "hello ". The wait
    // that follows lets the page's edit reach the model before the paste starts.
    testing::evaluateToText(window->editor().webView(),
                            "window.replaceAllUndoable('hello '); window.editor.setPosition({lineNumber: 1, column: 7}); ''");
    ASSERT_TRUE(testing::spinUntil([&] { return window->model()->markdownText() == "hello "; }));
    putOnClipboard(*window, c.clipboard);
    paste(*window, c.how);
    if (c.text) {
      ASSERT_TRUE(testing::spinUntil([&] { return editorText(*window) == "hello " + *c.text; })) << editorText(*window);
      EXPECT_TRUE(assets("trip").empty());
      continue;
    }
    // The reset text has no closing bracket, so finding one means the whole link is in, not just
    // its beginning.
    ASSERT_TRUE(testing::spinUntil([&] { return editorText(*window).find(")") != std::string::npos; }))
        << editorText(*window);
    const auto stored = assets("trip");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(editorText(*window), "hello ![](assets/" + stored[0].filename().string() + ")");
    EXPECT_EQ(stored[0].extension(), ".png");
    // A texture is encoded afresh, so only the opening PNG signature of its file can be foretold.
    if (c.storedAsGiven) {
      EXPECT_EQ(contents(stored[0]), kPng);
    } else {
      EXPECT_TRUE(contents(stored[0]).starts_with("\x89PNG"));
    }
  }
}

TEST_F(ImagePasteGui, ADropPastesItsImageDataOrOnlyTheFirstOfItsFiles) {
  const std::string path = notes.write("trip/Note.md", "");
  auto window = openFocused(path);
  GtkDropTarget* drop = nullptr;
  // The list belongs to the caller and every item comes with a reference of its own, hence the
  // unrefs. The pointer kept in drop stays valid because the widget holds its controllers.
  GListModel* controllers = gtk_widget_observe_controllers(window->editor().widget().gobj());
  for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
    auto* controller = g_list_model_get_item(controllers, i);
    if (GTK_IS_DROP_TARGET(controller)) drop = GTK_DROP_TARGET(controller);
    g_object_unref(controller);
  }
  g_object_unref(controllers);
  ASSERT_NE(drop, nullptr);

  const std::string first = notes.write("first.png", kPng);
  const std::string second = notes.write("second.png", kPng + "another");
  GSList* files = nullptr;
  // Prepending reverses the order: second goes in, then first ahead of it, so the list reads
  // first, second. The GValue takes over the list and its files, and g_value_unset releases them
  // at the end.
  for (const std::string& file : {second, first}) files = g_slist_prepend(files, g_file_new_for_path(file.c_str()));
  GValue fileList = G_VALUE_INIT;
  g_value_init(&fileList, GDK_TYPE_FILE_LIST);
  g_value_take_boxed(&fileList, files);
  GValue texture = G_VALUE_INIT;
  g_value_init(&texture, GDK_TYPE_TEXTURE);
  g_value_take_object(&texture, gdk_texture_new_from_bytes(g_bytes_new(kPng.data(), kPng.size()), nullptr));

  for (GValue* dropped : {&fileList, &texture}) {
    std::filesystem::remove_all(notes.path() / "trip" / "assets");
    testing::evaluateToText(window->editor().webView(), "window.replaceAllUndoable(''); ''");
    ASSERT_TRUE(testing::spinUntil([&] { return window->model()->markdownText().empty(); }));
    gboolean taken = FALSE;
    // Emitting the signal runs the real handler without a pointer drag. The two numbers are the
    // drop position, and the handler's answer comes back in taken.
    g_signal_emit_by_name(drop, "drop", dropped, 1.0, 1.0, &taken);
    EXPECT_TRUE(taken);
    ASSERT_TRUE(testing::spinUntil([&] { return editorText(*window).find(")") != std::string::npos; }))
        << editorText(*window);
    // A second image would follow the first at once.
    testing::spinFor(std::chrono::milliseconds(300));
    EXPECT_EQ(assets("trip").size(), 1u) << G_VALUE_TYPE_NAME(dropped);
    // The first and the last "![" stand at the same position only when the text holds a single
    // image.
    EXPECT_EQ(editorText(*window).find("!["), editorText(*window).rfind("![")) << "one image: " << editorText(*window);
  }
  g_value_unset(&fileList);
  g_value_unset(&texture);
}

TEST_F(ImagePasteGui, AnImageThatCannotBeStoredSaysWhyAndLeavesTheTextAlone) {
  struct Case {
    const char* name;
    std::optional<std::string> note;
    Paste how;
    const char* alert;
  };
  // The first note has no folder to store beside; in the second, a plain file occupies the name
  // assets, so no folder can be made there.
  const Case cases[] = {
      {"an untitled note", std::nullopt, Paste::keys, "Save First"},
      {"a file where the assets folder goes", "blocked/Note.md", Paste::plainKeys, "Image Paste Failed"},
  };
  notes.write("blocked/assets", "not a folder");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto window = openFocused(c.note ? std::optional(notes.write(*c.note, "")) : std::nullopt);
    std::vector<std::string> alerts;
    window->model()->alert.connect([&](const std::string& title, const std::string&) { alerts.push_back(title); });
    // Words are offered beside the image so that the empty editor at the end also shows that a
    // failed image paste does not fall back to text.
    putOnClipboard(*window, {imageOffer(), textOffer("words")});
    paste(*window, c.how);
    ASSERT_TRUE(testing::spinUntil([&] { return !alerts.empty(); }));
    // Comparing the whole list also checks that no second alert has been raised by then.
    EXPECT_EQ(alerts, (std::vector<std::string>{c.alert}));
    EXPECT_EQ(editorText(*window), "");
  }
}

}  // namespace
}  // namespace wren::app
