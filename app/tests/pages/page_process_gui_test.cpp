#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "gtk_support.hpp"
#include "pages/gtk/webkit_hosting.hpp"
#include "process_tree.hpp"
#include "webkit_support.hpp"

namespace wren::app {
namespace {

// This process's web processes: WebKit starts them, sometimes through a sandbox helper.
size_t webProcessCount() {
  const std::vector<pid_t> tree = testing::processTree(getpid());
  return std::count_if(tree.begin() + 1, tree.end(),
                       [](pid_t pid) { return testing::commandName(pid).starts_with("WebKitWebProces"); });
}

class PageWindow {
 public:
  explicit PageWindow(PageProcess process) : view_(createPageWebView(process)), window_(gtk_window_new()) {
    gtk_window_set_child(GTK_WINDOW(window_), GTK_WIDGET(view_));
    gtk_window_present(GTK_WINDOW(window_));
    webkit_web_view_load_html(view_, "<title>page</title><p>page</p>", "file:///");
  }
  ~PageWindow() { gtk_window_destroy(GTK_WINDOW(window_)); }
  PageWindow(const PageWindow&) = delete;
  PageWindow& operator=(const PageWindow&) = delete;

  // Whether the page has loaded and runs scripts, waiting up to 20 s.
  bool runsScripts() const {
    return testing::spinUntil([this] { return testing::evaluateToText(view_, "document.title") == "page"; });
  }

 private:
  WebKitWebView* view_;
  GtkWidget* window_;
};

// Three windows' worth of pages run in two web processes, one for the editors and one for the
// previews, and every page still loads and runs its scripts (views that share a process but not
// their settings never load).
TEST(PageProcessGui, PagesOfOneKindShareOneWebProcess) {
  testing::startGtk();
  std::vector<std::unique_ptr<PageWindow>> windows;
  for (int i = 0; i < 3; ++i) {
    windows.push_back(std::make_unique<PageWindow>(PageProcess::editor));
    windows.push_back(std::make_unique<PageWindow>(PageProcess::preview));
  }
  for (const auto& window : windows) ASSERT_TRUE(window->runsScripts());
  EXPECT_EQ(webProcessCount(), 2u);

  // A page made after every other of its kind has gone starts a process of its own again.
  windows.clear();
  ASSERT_TRUE(testing::spinUntil([] { return webProcessCount() == 0; }));
  PageWindow alone(PageProcess::editor);
  EXPECT_TRUE(alone.runsScripts());
  EXPECT_EQ(webProcessCount(), 1u);
}

}  // namespace
}  // namespace wren::app
