/*
 * Joins the feature folders to the application through two arrays of install functions and one
 * merged action table. appFeatures hands over a window factory and the app installs without
 * running either. When the factory is called, it gathers services from the running application and
 * passes them to makeDocumentWindow, which builds the window, sets its banner order, runs the
 * window installs over one shared context and then tells the window they are done. Both arrays are
 * walked front to back, so an entry's position decides what is already in place when it runs.
 */
#include "features.hpp"

#include "assistant/assistant_actions.hpp"
#include "assistant/gtk/assistant_install.hpp"
#include "citations/gtk/citations_install.hpp"
#include "document/document_actions.hpp"
#include "document/gtk/document_install.hpp"
#include "document/gtk/smoke_test_host.hpp"
#include "encryption/gtk/encryption_install.hpp"
#include "export/gtk/pdf_export_install.hpp"
#include "graph/graph_actions.hpp"
#include "graph/gtk/graph_install.hpp"
#include "history/gtk/history_install.hpp"
#include "history/history_actions.hpp"
#include "image_paste/gtk/image_paste_install.hpp"
#include "outside_changes/gtk/outside_change_install.hpp"
#include "publishing/gtk/publishing_install.hpp"
#include "publishing/publishing_actions.hpp"
#include "reports/gtk/reports_install.hpp"
#include "reports/reports_actions.hpp"
#include "settings/gtk/settings_window.hpp"
#include "shell/shell_actions.hpp"
#include "sidebar/gtk/sidebar_install.hpp"
#include "sidebar/sidebar_actions.hpp"
#include "sync/gtk/folder_sync_install.hpp"
#include "sync/gtk/git_remote_sync_install.hpp"

namespace wren::app {

namespace {

// The window installs in the order they run. A panel's place on its side and a General-tab
// section's place follow this order; the git remote needs the folder sync before it.
void (*const kWindowInstalls[])(WindowContext&) = {
    installDocument,    installPdfExport,      installImagePaste,     installCitations, installEncryption,
    installFolderSync,  installGitRemoteSync,  installOutsideChanges, installSidebar,   installGraph,
    installHistory,     installAssistant,      installPublishing,     installReports,
};

// The app installs in order: the preferences model first, which the others' parts are built on.
void (*const kAppInstalls[])(AppContext&) = {installAppSettings,  installAppAssistant, installAppReports,
                                             installAppCitations, installAppHistory,   installSmokeTest};

// The banners over the document, top to bottom: the slots the installs name.
std::vector<std::string> bannerOrder() {
  return {"sync.moved-own-text", "sync.conflicted-copies", "outside-change", "sync.provider-conflicts", "sync.remote-message",
          "sync.folder-message"};
}

}  // namespace

// The whole app's action table, in menu order.
const ActionTable& appActionTable() {
  // Built once, on the first call, and kept for the life of the process, so callers may hold on to
  // the reference. Rows appear in the order of these add calls.
  static const ActionTable table = [] {
    ActionTable t;
    t.add(shellActionRows());
    t.add(documentActionRows());
    t.add(sidebarActionRows());
    t.add(graphActionRows());
    t.add(historyActionRows());
    t.add(assistantActionRows());
    t.add(publishingActionRows());
    t.add(reportsActionRows());
    return t;
  }();
  return table;
}

std::unique_ptr<DocumentWindow> makeDocumentWindow(const Glib::RefPtr<Gtk::Application>& application,
                                                   EditorServices services, const std::optional<std::string>& file,
                                                   const std::optional<std::string>& folder) {
  auto window = std::make_unique<DocumentWindow>(application, std::move(services), file, folder);
  // The order is set before the loop below, so it is already there when an install names its
  // banner slot.
  window->content().setBannerOrder(bannerOrder());
  // One context is passed by reference to the whole loop: what an install adds to it, as
  // installPdfExport does with its model, is there for the ones after it.
  WindowContext context = window->context();
  for (auto install : kWindowInstalls) install(context);
  // Must follow the loop, as it reports that the installs have run.
  window->featuresInstalled();
  return window;
}

AppFeatures appFeatures() {
  AppFeatures features;
  features.makeWindow = [](WrenfoldApplication& application, const std::optional<std::string>& file,
                           const std::optional<std::string>& folder) -> EditorWindow* {
    // The model is dereferenced without a check, so the application must have it before a window
    // is made.
    AppModel& app = *application.appModel();
    Executors& executors = application.executors();
    // The RefPtr gets a deleter that does nothing, so dropping its last copy does not delete the
    // application. release() then gives the window up as a bare pointer, and its lifetime passes
    // to the caller.
    return makeDocumentWindow(Glib::RefPtr<Gtk::Application>(&application, [](Gtk::Application*) {}),
                              EditorServices{app.core(), application.scheduler(), executors.main(),
                                             executors.userInitiated(), coreRenderer(app.core()), app,
                                             &executors.utility()},
                              file, folder)
        .release();
  };
  for (auto install : kAppInstalls) features.installs.emplace_back(install);
  return features;
}

}  // namespace wren::app
