#include "settings/gtk/settings_window.hpp"

#include <adwaita.h>

#include <algorithm>
#include <vector>

#include "document/gtk/document_window.hpp"
#include "platform/dialog_window.hpp"
#include "settings/gtk/settings_pages.hpp"
#include "settings/gtk/signal_handlers.hpp"
#include "settings/preferences_model.hpp"

namespace wren::app {


namespace {

void closeSheetsOver(GtkWindow* parent) {
  std::vector<GtkWindow*> sheets;
  GListModel* toplevels = gtk_window_get_toplevels();
  for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
    auto* window = static_cast<GtkWindow*>(g_list_model_get_item(toplevels, i));
    if (gtk_window_get_transient_for(window) == parent) sheets.push_back(window);
    g_object_unref(window);
  }
  for (GtkWindow* sheet : sheets) gtk_window_destroy(sheet);
}

class SettingsWindow {
 public:
  SettingsWindow(Gtk::Application& application, AppModel& app)
      : application_(application), app_(app), window_(adw_preferences_window_new()) {
    gtk_widget_set_name(window_, settings_names::kWindow);
    gtk_window_set_title(GTK_WINDOW(window_), "Settings");
    gtk_window_set_application(GTK_WINDOW(window_), application.gobj());
    gtk_window_set_default_size(GTK_WINDOW(window_), 560, 620);
    gtk_widget_set_size_request(window_, 560, 420);
    adw_preferences_window_set_search_enabled(ADW_PREFERENCES_WINDOW(window_), FALSE);
    closeOnEscapeAndCtrlW(GTK_WINDOW(window_));
    gtk_accessible_update_property(GTK_ACCESSIBLE(window_), GTK_ACCESSIBLE_PROPERTY_LABEL, "Settings", -1);
    handlers_.connect(window_, "notify::visible-page-name", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer self) {
                        static_cast<SettingsWindow*>(self)->pageShown();
                      }),
                      this);
    // Closing destroys the window, which unrealizes it even while others still hold it; this goes
    // with it (its pages close the sheets they own), and so do the other sheets over it.
    handlers_.connect(window_, "unrealize", G_CALLBACK(+[](GtkWidget* window, gpointer self) {
                        auto* settings = static_cast<SettingsWindow*>(self);
                        settings->closed_ = true;
                        delete settings;
                        closeSheetsOver(GTK_WINDOW(window));
                      }),
                      this);
    // Told before the registry changes: the pages let go of the window's models at once and are
    // built again for the new active window once the change is done.
    registry_ = app_.windows()->willChange.connect([this] {
      clear();
      if (!rebuildPending_) {
        rebuildPending_ = true;
        rebuild_ = Glib::signal_idle().connect([this] {
          rebuildPending_ = false;
          build();
          return false;
        });
      }
    });
    build();
  }

  ~SettingsWindow() {
    current_ = nullptr;
    registry_.disconnect();
    rebuild_.disconnect();
    handlers_.disconnectAll();
    clear();
  }

  static SettingsWindow* current_;

  void present() {
    standOverHost();
    gtk_window_present(GTK_WINDOW(window_));
  }
  GtkWindow* window() const { return GTK_WINDOW(window_); }

 private:
  // Settings are app-wide: they stand over the window that hosts the app's sheets (the active
  // document window), or the window in front when there is none.
  void standOverHost() {
    Gtk::Window* host = activeWindow();
    if (!host) host = application_.get_active_window();
    if (host && host->gobj() != GTK_WINDOW(window_)) attachDialog(GTK_WINDOW(window_), host->gobj(), true);
  }

  // The document window the registry calls active, found among the application's windows.
  DocumentWindow* activeWindow() {
    const auto active = app_.windows()->activeModel();
    if (!active) return nullptr;
    for (Gtk::Window* window : application_.get_windows()) {
      auto* document = dynamic_cast<DocumentWindow*>(window);
      if (document && document->model().get() == active.get()) return document;
    }
    return nullptr;
  }

  void build() {
    clear();
    DocumentWindow* window = activeWindow();
    if (!window) {
      // The app's own tabs still work; the notice stands in for the window's.
      pages_ = appSettingsPages(app_, GTK_WINDOW(window_));
      addPages();
      showNotice();
      return;
    }
    panels_ = &window->panels();
    standOverHost();
    const SettingsHost host{.app = app_,
                            .model = *window->model(),
                            .panels = window->panels(),
                            .settingsWindow = GTK_WINDOW(window_)};
    pages_ = settingsPages(window->settings(), host);
    addPages();
    showTab();
    panelsChanged_ = panels_->changed.connect([this] { showTab(); });
  }

  void addPages() {
    building_ = true;
    for (const auto& page : pages_) adw_preferences_window_add(ADW_PREFERENCES_WINDOW(window_), ADW_PREFERENCES_PAGE(page->widget()));
    building_ = false;
  }

  void showNotice() {
    notice_ = adw_preferences_page_new();
    g_object_ref_sink(notice_);
    adw_preferences_page_set_title(ADW_PREFERENCES_PAGE(notice_), "Settings");
    GtkWidget* group = adw_preferences_group_new();
    GtkWidget* text = gtk_label_new("Open a document window to change its settings.");
    gtk_widget_set_name(text, settings_names::kNotice);
    gtk_widget_set_vexpand(text, TRUE);
    gtk_widget_set_margin_top(text, 48);
    gtk_widget_add_css_class(text, "dim-label");
    adw_preferences_group_add(ADW_PREFERENCES_GROUP(group), text);
    adw_preferences_page_add(ADW_PREFERENCES_PAGE(notice_), ADW_PREFERENCES_GROUP(group));
    adw_preferences_window_add(ADW_PREFERENCES_WINDOW(window_), ADW_PREFERENCES_PAGE(notice_));
  }

  void clear() {
    panelsChanged_.disconnect();
    panels_ = nullptr;
    // A closed window lets go of its pages by itself.
    building_ = true;
    for (const auto& page : pages_) {
      if (!closed_) adw_preferences_window_remove(ADW_PREFERENCES_WINDOW(window_), ADW_PREFERENCES_PAGE(page->widget()));
    }
    building_ = false;
    pages_.clear();
    if (notice_) {
      if (!closed_) adw_preferences_window_remove(ADW_PREFERENCES_WINDOW(window_), ADW_PREFERENCES_PAGE(notice_));
      g_object_unref(notice_);
      notice_ = nullptr;
    }
  }

  // The window's chosen tab, or the first when this build has no page for it.
  void showTab() {
    if (!panels_ || pages_.empty()) return;
    const char* name = settingsTabName(panels_->settingsTab());
    const bool known = std::any_of(pages_.begin(), pages_.end(), [&](const auto& page) { return page->tab() == panels_->settingsTab(); });
    building_ = true;
    adw_preferences_window_set_visible_page_name(ADW_PREFERENCES_WINDOW(window_), known ? name : settingsTabName(pages_.front()->tab()));
    building_ = false;
  }

  void pageShown() {
    if (building_ || !panels_) return;
    GtkWidget* visible = GTK_WIDGET(adw_preferences_window_get_visible_page(ADW_PREFERENCES_WINDOW(window_)));
    for (const auto& page : pages_) {
      if (page->widget() == visible && page->tab() != panels_->settingsTab()) panels_->setSettingsTab(page->tab());
    }
  }

  Gtk::Application& application_;
  AppModel& app_;
  GtkWidget* window_;
  SignalHandlers handlers_;
  std::vector<std::unique_ptr<SettingsPage>> pages_;
  GtkWidget* notice_ = nullptr;
  PanelState* panels_ = nullptr;
  bool building_ = false;  // set while pages come and go, so the visible page is not taken as chosen
  bool rebuildPending_ = false;
  bool closed_ = false;
  sigc::connection registry_, rebuild_, panelsChanged_;
};

SettingsWindow* SettingsWindow::current_ = nullptr;

}  // namespace

GtkWindow* showSettingsWindow(Gtk::Application& application, AppModel& app) {
  if (!SettingsWindow::current_) SettingsWindow::current_ = new SettingsWindow(application, app);
  SettingsWindow::current_->present();
  return SettingsWindow::current_->window();
}

void addSettingsAction(ActionHandlers& actions, Gtk::Application& application, AppModel& app) {
  actions.on("app.settings", [&application, &app] { showSettingsWindow(application, app); });
}

void installAppSettings(AppContext& context) {
  context.app.parts().add(std::make_shared<PreferencesModel>(context.app, context.scheduler));
  addSettingsAction(context.actions, context.application, context.app);
}

}  // namespace wren::app
