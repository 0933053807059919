// What WebKitGTK alone costs, for editor_app_bench to set beside the app: WINDOWS windows (default
// 1) of PAGES page web views each (default 1), made as the app makes its page views (the first of a
// window in the editors' web process, the others in the previews'), each on a page whose only
// script reports that it ran. Prints "Bare page ready" once per page.
//   bare_web_pages [WINDOWS [PAGES]]
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/gtk_renderer_choice.hpp"
#include "pages/gtk/webkit_hosting.hpp"

namespace {

constexpr const char* kPage =
    "<!DOCTYPE html><html><body><p>Ready</p>"
    "<script>window.webkit.messageHandlers.bare.postMessage('ready');</script></body></html>";

void onReady(WebKitUserContentManager*, JSCValue*, gpointer) {
  std::puts("Bare page ready");
  std::fflush(stdout);
}

GtkWidget* barePage(wren::app::PageProcess process) {
  WebKitWebView* view = wren::app::createPageWebView(process);
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  webkit_user_content_manager_register_script_message_handler(content, "bare", nullptr);
  g_signal_connect(content, "script-message-received::bare", G_CALLBACK(onReady), nullptr);
  webkit_web_view_load_html(view, kPage, "file:///");
  gtk_widget_set_hexpand(GTK_WIDGET(view), TRUE);
  gtk_widget_set_vexpand(GTK_WIDGET(view), TRUE);
  return GTK_WIDGET(view);
}

}  // namespace

int main(int argc, char** argv) {
  const int windows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
  const int pages = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
  gtk_init();
  wren::app::preferCairoOnSoftwareGl();
  for (int w = 0; w < windows; ++w) {
    GtkWidget* window = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window), 1100, 720);
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_box_set_homogeneous(GTK_BOX(row), TRUE);
    for (int p = 0; p < pages; ++p) {
      gtk_box_append(GTK_BOX(row), barePage(p == 0 ? wren::app::PageProcess::editor : wren::app::PageProcess::preview));
    }
    gtk_window_set_child(GTK_WINDOW(window), row);
    gtk_window_present(GTK_WINDOW(window));
  }
  for (;;) g_main_context_iteration(nullptr, TRUE);
}
