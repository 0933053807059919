/*
 * Sets up the process's shared services once, then turns activations and opened files or folders
 * into editor windows. on_startup builds the model, styles and executors and lends them to the
 * feature installs; on_activate, on_open and the new-window action then go through openWindow.
 * Quitting hands askBeforeQuitting closures over the windows listed when the quit began.
 */
#include "shell/gtk/wrenfold_application.hpp"

#include <adwaita.h>

#include <algorithm>

#include "platform/gtk_dialogs.hpp"
#include "platform/gtk_renderer_choice.hpp"
#include "platform/secret_keychain.hpp"
#include "shell/gtk/app_icon.hpp"
#include "shell/gtk/app_windows.hpp"
#include "shell/smoke_report.hpp"
#include "shell/gtk/window_lifetime.hpp"
#include "support/logger.hpp"

#ifndef WREN_APP_VERSION
#define WREN_APP_VERSION ""
#endif

namespace wren::app {

Glib::RefPtr<WrenfoldApplication> WrenfoldApplication::create(AppFeatures features) {
  // make_refptr_for_instance takes over the reference that `new` made, so none is added and the
  // application is freed with its last RefPtr.
  return Glib::make_refptr_for_instance<WrenfoldApplication>(new WrenfoldApplication(std::move(features)));
}

// A self-test run never hands its work to an app already running.
WrenfoldApplication::WrenfoldApplication(AppFeatures features)
    : Gtk::Application(kAppId, smokeConfig().enabled
                                   ? Gio::Application::Flags::HANDLES_OPEN | Gio::Application::Flags::NON_UNIQUE
                                   : Gio::Application::Flags::HANDLES_OPEN),
      features_(std::move(features)) {}

void WrenfoldApplication::on_startup() {
  // The base startup goes first because it initialises GTK, which the steps below rely on.
  Gtk::Application::on_startup();
  preferCairoOnSoftwareGl();
  adw_init();
  installAppIcon();
  appModel_ = std::make_shared<AppModel>();
  appModel_->connectKeychain(std::make_shared<SecretKeychain>());
  // Told once, when the first window is up: the first keyring call comes while it is being made.
  appModel_->keychain()->unavailable.connect([this](const std::string& why) {
    // Waits for the main loop to be idle, since the signal can fire while the first window is
    // still being built and not yet listed. `why` is copied because the reference would not last
    // until then.
    Glib::signal_idle().connect_once([this, why] {
      const auto windows = get_windows();
      if (windows.empty()) return;
      showAlert(*windows.front(), "Keyring Unavailable",
                "Secrets such as the AI key can't be kept while the system keyring is unavailable (" + why + ").");
    });
  });
  styleManager_ = std::make_unique<StyleManager>();
  // Takes the model and the style manager by reference, so both are made first; the member order
  // in the class destroys the binding before either.
  appearanceBinding_ = std::make_unique<AppearanceBinding>(*appModel_, *styleManager_);
  executors_ = std::make_unique<Executors>(std::make_unique<GlibMainQueue>());
  actions_.on("app.new-window", [this] { openWindow(std::nullopt, std::nullopt); });
  actions_.on("app.quit", [this] { quitAfterAsking(); });
  actions_.on("app.about", [this] { showAboutWindow(*this); });
  actions_.on("app.shortcuts", [this] { showShortcutsWindow(*this); });
  // The context lives only until on_startup returns. An install may keep the objects it refers to,
  // which are members, but not a reference to the context itself.
  AppContext context{*this,
                     actions_,
                     *appModel_,
                     scheduler_,
                     executors_->main(),
                     executors_->userInitiated(),
                     executors_->utility(),
                     WREN_APP_VERSION};
  for (const auto& install : features_.installs) install(context);
  actions_.install(*this, "app");
  installAccelerators(*this);
}

void WrenfoldApplication::on_activate() { openWindow(std::nullopt, std::nullopt); }

void WrenfoldApplication::on_open(const type_vec_files& files, const Glib::ustring&) {
  for (const auto& file : files) {
    const std::string path = file->get_path();
    // A file without a local path is logged and skipped, so the other arguments still open.
    if (path.empty()) {
      Log::editor.error("open: not a local file: " + file->get_uri());
      continue;
    }
    // A path that does not exist has an unknown type, not DIRECTORY, and so goes on as a file.
    if (file->query_file_type() == Gio::FileType::DIRECTORY) {
      openWindow(std::nullopt, path);
    } else {
      openWindow(path, std::nullopt);
    }
  }
}

EditorWindow* WrenfoldApplication::openWindow(const std::optional<std::string>& file,
                                              const std::optional<std::string>& folder) {
  EditorWindow* window = features_.makeWindow(*this, file, folder);
  // The RefPtr's deleter does nothing because no reference was taken for it; an ordinary one would
  // release a reference it does not own. Being set on the application also puts the window in
  // get_windows(), which quitting and the keyring notice read.
  window->set_application(Glib::RefPtr<Gtk::Application>(this, [](Gtk::Application*) {}));
  deleteWhenClosed(window);
  window->presentWhenReady();
  return window;
}

// Each window is asked about its own unsaved changes in turn; none closes before all have
// agreed, and a Cancel keeps every one open.
void WrenfoldApplication::quitAfterAsking() {
  std::vector<EditorWindow*> windows;
  for (Gtk::Window* window : get_windows()) {
    // Windows of another type, or without a LeaveDocument, are neither asked nor closed through
    // closeAnswered.
    auto* editorWindow = dynamic_cast<EditorWindow*>(window);
    if (editorWindow && editorWindow->leaveDocument()) windows.push_back(editorWindow);
  }
  // A window closed while another one's question was up is passed over.
  const auto stillOpen = [this, windows](size_t i) -> EditorWindow* {
    const auto open = get_windows();
    // Compares addresses only and never follows windows[i] before it is found, since that window
    // may already be deleted.
    return std::find(open.begin(), open.end(), windows[i]) != open.end() ? windows[i] : nullptr;
  };
  // The closures hold their own copies of the list, as answers can arrive after this function has
  // returned.
  askBeforeQuitting(
      windows.size(),
      [stillOpen](size_t i) {
        EditorWindow* window = stillOpen(i);
        return window ? window->leaveDocument() : nullptr;
      },
      [stillOpen](size_t i) {
        if (EditorWindow* window = stillOpen(i)) window->closeAnswered();
      },
      [this] { quit(); });
}

}  // namespace wren::app
