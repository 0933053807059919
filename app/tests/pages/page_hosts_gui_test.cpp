/*
 * Runs the preview, editor and plain page hosts in real WebKit views inside a GTK window and
 * checks the traffic in both directions. Scripts evaluated in the page play the user's part, and
 * callbacks given to the hosts record what comes out. Pages work asynchronously, so the tests spin
 * the main loop until a condition holds before checking what depends on it. The fixture supplies
 * the window and a temporary folder that stands for the workspace.
 */
#include <gtest/gtest.h>

#include "support/main_queue.hpp"
#include "support/web_resources.hpp"
#include "temp_dir.hpp"
#include "pages/gtk/editor_web_view.hpp"
#include "pages/gtk/page_host.hpp"
#include "pages/gtk/preview_web_view.hpp"
#include "webkit_support.hpp"

namespace wren::app {
namespace {

using namespace std::chrono_literals;

// A 1×1 PNG.
const unsigned char kDotPng[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
                              0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
                              0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78,
                              0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x00, 0x05, 0x00, 0x01, 0xff, 0x89, 0x99,
                              0x3d, 0x1d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

class PageHostsGui : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::startGtk();
    ASSERT_TRUE(webResourcesDirectory()) << "the staged web-assets folder is found beside the build";
    window = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  }
  void TearDown() override { gtk_window_destroy(GTK_WINDOW(window)); }
  // The hosts offer gtkmm widgets while the window is plain GTK, so gobj() passes on the
  // underlying C object.
  void show(Gtk::Widget& widget) {
    gtk_window_set_child(GTK_WINDOW(window), widget.gobj());
    gtk_window_present(GTK_WINDOW(window));
  }

  GtkWidget* window = nullptr;
  wren::testing::TempDir folder;
};

// The preview host with our real bridge script: assets through "wren-asset", bodies delivered in
// place, and a click on a link into the workspace handed to the window.
TEST_F(PageHostsGui, PreviewServesAssetsDeliversBodiesAndPassesWikiLinkClicks) {
  // The length is given explicitly because the image bytes contain zeros, and a C string would end
  // at the first one.
  folder.write("notes/assets/dot.png", std::string(reinterpret_cast<const char*>(kDotPng), sizeof kDotPng));
  auto bridge = loadBridgeScript("preview");
  ASSERT_TRUE(bridge);
  // The host's callbacks capture links, main and bridge by reference, so these are declared before
  // the host and destroyed after it.
  std::vector<std::string> links;
  GlibMainQueue main;
  PreviewWebView preview(
      [&](const PreviewPageLoad& load) {
        // The page defines __wrenApplyContent itself and keeps the flag it receives in
        // window.lastReset, where the test can read it later.
        return "<!DOCTYPE html><html><head><script>" + *bridge +
               "</script></head><body><div id=\"wren-content\">" + load.bodyHtml +
               "</div><script>window.__wrenApplyContent = function (html, reset) {"
               " document.getElementById('wren-content').innerHTML = html; window.lastReset = reset; };"
               "</script></body></html>";
      },
      [&](const std::string& target) { links.push_back(target); }, [&](Task task) { main.post(std::move(task)); },
      [&](const std::string& url) { links.push_back("outside " + url); });
  show(preview.widget());
  // The image path is relative to the document's folder: with notes as that folder, assets/dot.png
  // has to lead to the file written above.
  preview.update({"<p><img id=\"img\" src=\"assets/dot.png\"> <a id=\"wiki\" href=\"Other%20Note\">other</a>"
                  " <a id=\"web\" href=\"https://example.com/\">web</a></p>",
                  15, folder.path() / "notes", false, 0});
  ASSERT_TRUE(testing::spinUntil([&] { return preview.isLoaded(); }));
  ASSERT_TRUE(testing::spinUntil([&] {
    // naturalWidth is 0 until an image has loaded, so "1" shows that the one-pixel picture was
    // really served.
    return testing::evaluateToText(preview.webView(), "String(document.getElementById('img').naturalWidth)") == "1";
  }));

  testing::evaluateToText(preview.webView(), "document.getElementById('wiki').click(); 'ok'");
  testing::evaluateToText(preview.webView(), "document.getElementById('web').click(); 'ok'");
  ASSERT_TRUE(testing::spinUntil([&] { return links.size() == 2; }));
  // The relative link arrives as the page wrote it, still percent-encoded, while the web link
  // comes through the other callback, which adds "outside ".
  EXPECT_EQ(links, (std::vector<std::string>{"Other%20Note", "outside https://example.com/"}));

  preview.update({"<p id=\"typed\">typed</p>", 15, folder.path() / "notes", false, 0});
  ASSERT_TRUE(testing::spinUntil([&] {
    return testing::evaluateToText(preview.webView(), "document.getElementById('typed') ? 'yes' : 'no'") == "yes";
  }));
  // Only __wrenApplyContent sets lastReset, so "false" shows that the new body came through that
  // function without a reset. After a reload by itself it would be undefined.
  EXPECT_EQ(testing::evaluateToText(preview.webView(), "String(window.lastReset)"), "false");
  EXPECT_EQ(testing::evaluateToText(preview.webView(), "document.body.style.fontSize"), "") << "font size unchanged";
  // Only the size differs from the previous update, 17 instead of 15, and it has to reach the page
  // as a style on the body.
  preview.update({"<p id=\"typed\">typed</p>", 17, folder.path() / "notes", false, 0});
  ASSERT_TRUE(testing::spinUntil([&] {
    return testing::evaluateToText(preview.webView(), "document.body.style.fontSize") == "17px";
  }));
}

// The editor host with our real bridge script: "ready" and "change" reach the host, and the
// host's scripts reach the page.
TEST_F(PageHostsGui, EditorBridgeCarriesMessagesBothWays) {
  GlibMainQueue main;
  std::vector<std::string> texts;
  auto bridge = loadBridgeScript("editor");
  ASSERT_TRUE(bridge);
  // A small substitute for the editor page that stores what the host sets in plain fields. It
  // posts "ready" last, when window.editor and the functions the host calls already exist.
  const std::string page =
      "<!DOCTYPE html><html><head><script>" + *bridge +
      "</script></head><body><script>"
      "window.editor = { value: '', setValue: function (t) { this.value = t; }, setPosition: function () {},"
      " setScrollTop: function () {}, updateOptions: function (o) { window.fontSize = o.fontSize; } };"
      "window.replaceAllUndoable = function (t) { window.editor.value = t; };"
      "window.wrenSetDocumentLanguage = function (l) { window.language = l; };"
      "window.WRENEditorBridge.post({ type: 'ready' });"
      "</script></body></html>";
  EditorInputs inputs{"# start", {}, 14, 0, false};
  EditorWebView editor(page, inputs,
                       EditorHostActions{nullptr, [&](Task t) { main.post(std::move(t)); },
                                         [&](const std::string& t) { texts.push_back(t); }, nullptr, nullptr, nullptr, nullptr, nullptr});
  show(editor.widget());
  ASSERT_TRUE(testing::spinUntil([&] { return editor.isReady(); }));
  // The host being ready does not mean its scripts have run in the page, so the language is
  // awaited separately.
  ASSERT_TRUE(testing::spinUntil([&] { return testing::evaluateToText(editor.webView(), "String(window.language)") == "markdown"; }));
  EXPECT_EQ(testing::evaluateToText(editor.webView(), "String(window.fontSize)"), "14");

  // The doubled backslash leaves the escape to JavaScript, so the page's string holds the
  // character U+2028 itself, which must cross the bridge unchanged.
  testing::evaluateToText(editor.webView(), "window.WRENEditorBridge.post({ type: 'change', text: 'typed \\u2028 x' }); 'ok'");
  ASSERT_TRUE(testing::spinUntil([&] { return !texts.empty(); }));
  EXPECT_EQ(texts, (std::vector<std::string>{"typed \u2028 x"}));

  // Text and document kind change in one update, so the page must get both the new value and the
  // switch from markdown to xml.
  inputs.text = "replaced by the window";
  inputs.isSvg = true;
  editor.update(inputs);
  ASSERT_TRUE(testing::spinUntil([&] {
    return testing::evaluateToText(editor.webView(), "window.editor.value") == "replaced by the window";
  }));
  EXPECT_EQ(testing::evaluateToText(editor.webView(), "String(window.language)"), "xml");
}

// The toolkit may hold a host's view after the host is gone; an asset the page asks for then fails
// and never reaches what the host's owner gave it.
TEST_F(PageHostsGui, AViewThatOutlivesItsHostServesNoMoreAssets) {
  folder.write("assets/dot.png", std::string(reinterpret_cast<const char*>(kDotPng), sizeof kDotPng));
  // Counts calls of the callback that gives the folder, which must stop when the host goes.
  int asked = 0;
  auto host = std::make_unique<PageHost>(PageProcess::preview, std::vector<std::pair<std::string, PageHost::MessageHandler>>{});
  host->serveSchemes([&] {
    ++asked;
    return std::optional(folder.path());
  });
  // This extra reference plays the toolkit's part and keeps the view alive after the host; it is
  // released at the end of the test.
  WebKitWebView* view = WEBKIT_WEB_VIEW(g_object_ref(host->view()));
  show(host->widget());
  // The image's width once it has loaded, or "failed".
  const auto imageWidth = [&](const std::string& query) -> std::optional<std::string> {
    // The query differs between calls, since a repeated address could be answered from a cache and
    // load even without the host.
    testing::evaluateToText(view, "window.answer = 'waiting'; { const img = new Image();"
                                  " img.onload = () => { window.answer = String(img.naturalWidth); };"
                                  " img.onerror = () => { window.answer = 'failed'; };"
                                  " img.src = 'wren-asset:///assets/dot.png?" + query + "'; } 'ok'");
    std::optional<std::string> answer;
    // The image's events fire some time after the script returns, so the answer is polled until it
    // is no longer "waiting".
    testing::spinUntil([&] { return (answer = testing::evaluateToText(view, "window.answer")) != "waiting"; });
    return answer;
  };
  host->loadHtml("<!DOCTYPE html><html><body></body></html>", "wren-asset:///");
  ASSERT_TRUE(testing::spinUntil([&] { return !webkit_web_view_is_loading(view); }));
  EXPECT_EQ(imageWidth("first"), "1");
  // The test needs no exact number of calls per image, only that the count does not rise once the
  // host is gone.
  const int askedWhileHosted = asked;
  EXPECT_GT(askedWhileHosted, 0);

  host.reset();
  EXPECT_EQ(imageWidth("second"), "failed");
  EXPECT_EQ(asked, askedWhileHosted);
  gtk_window_set_child(GTK_WINDOW(window), nullptr);
  g_object_unref(view);
}

}  // namespace
}  // namespace wren::app
