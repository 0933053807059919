#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gtk_support.hpp"
#include "pages/gtk/webkit_hosting.hpp"
#include "temp_dir.hpp"

namespace wren::app {
namespace {

using namespace std::chrono_literals;

// A page with every kind of way out; the host must keep it in place and open only clicked links.
const char* kPage = R"(<!DOCTYPE html><html><body>
<a id="https" href="https://example.com/clicked">https</a>
<a id="blank" href="https://example.org/blank" target="_blank">blank</a>
<a id="other" href="wren-asset:///other.html">other page</a>
<a id="anchor" href="#below">anchor</a>
<p id="below">below</p>
</body></html>)";

class LinkPolicyGui : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::startGtk();
    folder.write("other.html", "<p>other</p>");
    view = createPageWebView(PageProcess::preview);
    // The fixture holds its own reference, so the view outlives the window that TearDown destroys
    // first.
    g_object_ref_sink(view);
    serveSchemes(view, [this] { return std::optional(folder.path()); });
    applyLinkPolicy(view, [this](const std::string& url) { opened.push_back(url); });
    window = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window), 600, 400);
    gtk_window_set_child(GTK_WINDOW(window), GTK_WIDGET(view));
    gtk_window_present(GTK_WINDOW(window));
    // Connected before the load starts, so SetUp can wait for exactly one finished load.
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer data) {
      if (e == WEBKIT_LOAD_FINISHED) ++*static_cast<int*>(data);
    }), &loads);
    webkit_web_view_load_html(view, kPage, "wren-asset:///index.html");
    ASSERT_TRUE(testing::spinUntil([&] { return loads == 1; }));
  }
  void TearDown() override {
    gtk_window_destroy(GTK_WINDOW(window));
    g_object_unref(view);
  }

  void run(const std::string& script) {
    evaluateScript(view, script);
    // A refused navigation gives no event to wait for, so the loop runs for a fixed time in which
    // an unwanted one could show.
    testing::spinFor(400ms);
  }
  std::string uri() const { return webkit_web_view_get_uri(view); }

  wren::testing::TempDir folder;
  WebKitWebView* view = nullptr;
  GtkWidget* window = nullptr;
  int loads = 0;
  std::vector<std::string> opened;
};

TEST_F(LinkPolicyGui, ClicksOpenOutsideAndEverythingElseStaysInPlace) {
  run("document.getElementById('https').click();");
  run("document.getElementById('blank').click();");
  run("document.getElementById('other').click();");
  run("location.href = 'https://example.net/scripted';");
  run("window.open('https://example.info/popup');");
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/clicked", "https://example.org/blank"}));
  EXPECT_EQ(uri(), "wren-asset:///index.html");
  EXPECT_EQ(loads, 1);

  // A fragment of the same page moves the address but is not handed out, so opened stays at two
  // entries.
  run("document.getElementById('anchor').click();");
  EXPECT_EQ(uri(), "wren-asset:///index.html#below");
  EXPECT_EQ(opened.size(), 2u);
}

}  // namespace
}  // namespace wren::app
