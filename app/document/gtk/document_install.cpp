#include "document/gtk/document_install.hpp"

#include "platform/gtk_dialogs.hpp"

namespace wren::app {

void installDocument(WindowContext& window, EditorViewModel& model, EditorWebView& editor) {
  EditorWindow& w = window.window;
  // The decisions that may ask the user first live in the window's LeaveDocument.
  window.actions.on("win.new", [&w] { w.leaveDocument()->newDocument(); });
  window.actions.on("win.open", [&w] { w.leaveDocument()->open(); });
  window.actions.on("win.save", [&w] { w.leaveDocument()->save(); });
  window.actions.on("win.save-as", [&w] { w.leaveDocument()->saveAs(); });
  window.actions.on("win.open-workspace", [&w, &model] {
    chooseFolder(w, [&model](std::optional<std::string> folder) {
      if (folder) model.openWorkspace(*folder);
    });
  });
  window.actions.onParameter("win.format", [&editor](const Glib::VariantBase& parameter) {
    using Pair = std::tuple<Glib::ustring, Glib::ustring>;
    const auto pair = Glib::VariantBase::cast_dynamic<Glib::Variant<Pair>>(parameter).get();
    editor.format(std::get<0>(pair), std::get<1>(pair));
  });
}

}  // namespace wren::app
