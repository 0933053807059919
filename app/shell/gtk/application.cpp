/*
 * Owns what the editor windows share, such as the model, the style manager and the queues, and
 * creates those windows. Startup builds the shared objects before activation or a request to open
 * files arrives, and both of these lead to openWindow. There an optional factory gets the first
 * say, with DocumentWindow as the fallback. Quitting only asks the windows to close, so one that
 * refuses keeps the application running.
 */
#include "shell/gtk/application.hpp"

#include <adwaita.h>

#include "platform/gtk_renderer_choice.hpp"
#include "support/logger.hpp"
#include "document/gtk/document_window.hpp"

namespace wren::app {

Glib::RefPtr<WrenfoldApplication> WrenfoldApplication::create() {
  return Glib::make_refptr_for_instance<WrenfoldApplication>(new WrenfoldApplication());
}

WrenfoldApplication::WrenfoldApplication() : Gtk::Application(kAppId, Gio::Application::Flags::HANDLES_OPEN) {}

void WrenfoldApplication::on_startup() {
  // The base class initialises GTK here, which the calls below rely on.
  Gtk::Application::on_startup();
  preferCairoOnSoftwareGl();
  adw_init();
  appModel_ = std::make_shared<AppModel>();
  styleManager_ = std::make_unique<StyleManager>();
  // The binding keeps references to the model and the style manager, so both have to exist first.
  appearanceBinding_ = std::make_unique<AppearanceBinding>(*appModel_, *styleManager_);
  mainQueue_ = std::make_unique<GlibMainQueue>();
  workers_ = std::make_unique<WorkerQueue>();
  installAccelerators(*this);
  add_action("new-window", [this] { openWindow(std::nullopt, std::nullopt); });
  add_action("quit", [this] { quitAfterAsking(); });
}

void WrenfoldApplication::on_activate() { openWindow(std::nullopt, std::nullopt); }

void WrenfoldApplication::on_open(const type_vec_files& files, const Glib::ustring&) {
  for (const auto& file : files) {
    const std::string path = file->get_path();
    if (path.empty()) {
      Log::editor.error("open: not a local file: " + file->get_uri());
      continue;
    }
    // Only an existing folder opens as a folder; a path that does not exist has an unknown type
    // and is passed on as a file.
    if (file->query_file_type() == Gio::FileType::DIRECTORY) {
      openWindow(std::nullopt, path);
    } else {
      openWindow(path, std::nullopt);
    }
  }
}

EditorWindow* WrenfoldApplication::openWindow(const std::optional<std::string>& file,
                                              const std::optional<std::string>& folder) {
  EditorWindow* window = factory_ ? factory_(*this, file, folder) : nullptr;
  if (!window) {
    // The empty deleter makes a RefPtr to this object that owns no reference, so dropping it
    // cannot destroy the application.
    window = new DocumentWindow(Glib::RefPtr<Gtk::Application>(this, [](Gtk::Application*) {}),
                                EditorServices{appModel_->core(), scheduler_, *mainQueue_, *workers_,
                                               coreRenderer(appModel_->core()), *appModel_}, file,
                                folder);
  }
  window->set_application(Glib::RefPtr<Gtk::Application>(this, [](Gtk::Application*) {}));
  // Hiding is what ends a window's life: the pointer returned below is good only until then.
  window->signal_hide().connect([window] { delete window; });
  window->present();
  return window;
}

// Each window asks about its own unsaved changes in turn; the last window closing ends the app.
void WrenfoldApplication::quitAfterAsking() {
  // get_windows() returns a copy of the list, so windows that leave the application while closing
  // do not disturb the loop.
  for (Gtk::Window* window : get_windows()) window->close();
}

}  // namespace wren::app
