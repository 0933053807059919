#include "document/gtk/document_install.hpp"

#include "platform/gtk_dialogs.hpp"

namespace wren::app {

namespace {

std::string stringParameter(const Glib::VariantBase& parameter) {
  return Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(parameter).get();
}

}  // namespace

void installDocument(WindowContext& window) {
  EditorWindow& w = window.window;
  EditorViewModel& model = *window.document;
  EditorWebView& editor = window.editor;
  // The decisions that may ask the user first live in the window's LeaveDocument.
  window.actions.on("win.new", [&w] { w.leaveDocument()->newDocument(); });
  window.actions.on("win.open", [&w] { w.leaveDocument()->open(); });
  window.actions.on("win.save", [&w] { w.leaveDocument()->save(); });
  window.actions.on("win.save-as", [&w] { w.leaveDocument()->saveAs(); });
  window.actions.on("win.open-workspace", [&w, &model] {
    chooseFolder(w, "Open Workspace", "_Open", [&model](std::optional<std::string> folder) {
      if (folder) model.openWorkspace(*folder);
    });
  });
  // The chooser only names the file: the core writes it, after the text on screen reached it.
  window.actions.on("win.export-html", [&w, &model] {
    const std::string name = model.documentFileName();
    chooseSavePath(w, name.substr(0, name.rfind('.')) + ".html", [&model](std::optional<std::string> path) {
      if (path) model.exportHtml(*path);
    });
  });
  // A recent note opens as a followed link does: an untitled note with edits is asked about first.
  window.actions.onParameter("win.open-recent-file",
                             [&model](const Glib::VariantBase& path) { model.navigate(stringParameter(path)); });
  window.actions.onParameter("win.open-recent-workspace",
                             [&model](const Glib::VariantBase& path) { model.openWorkspace(stringParameter(path)); });
  window.actions.on("win.clear-recent-files", [&model] {
    model.core()->clearRecentFiles();
    model.loadStateFromCore();
  });
  window.actions.on("win.clear-recent-workspaces", [&model] {
    model.core()->clearRecentWorkspaces();
    model.loadStateFromCore();
  });
  window.actions.onParameter("win.format", [&editor, &model](const Glib::VariantBase& parameter) {
    // An SVG document is never formatted, whatever sent the request.
    if (model.documentKind() != wrenfold_core::DocumentKind::markdown) return;
    using Pair = std::tuple<Glib::ustring, Glib::ustring>;
    const auto pair = Glib::VariantBase::cast_dynamic<Glib::Variant<Pair>>(parameter).get();
    editor.format(std::get<0>(pair), std::get<1>(pair));
  });
}

}  // namespace wren::app
