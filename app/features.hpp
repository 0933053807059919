// The one place that names the features: the action rows of every folder, the window installs in
// the order they run, the app installs, and the banners' order. A new feature adds its folder and
// a line here.
#pragma once

#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>

#include "document/gtk/document_window.hpp"
#include "shell/gtk/wrenfold_application.hpp"

namespace wren::app {

// A document window with every window feature installed, not yet shown.
std::unique_ptr<DocumentWindow> makeDocumentWindow(const Glib::RefPtr<Gtk::Application>& application,
                                                   EditorServices services, const std::optional<std::string>& file,
                                                   const std::optional<std::string>& folder);

AppFeatures appFeatures();

}  // namespace wren::app
