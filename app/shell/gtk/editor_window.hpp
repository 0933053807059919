// One editor window: an AdwHeaderBar with the view-mode switcher, the window's actions (new,
// open, open workspace, save, save as, view modes), the editor and preview panes, and the
// unsaved-changes question before the window closes.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <memory>

#include "document/document_commands.hpp"
#include "shell/panel_state.hpp"

namespace wren::app {

class EditorWindow : public Gtk::ApplicationWindow {
 public:
  explicit EditorWindow(const Glib::RefPtr<Gtk::Application>& application);
  ~EditorWindow() override;

  // The document controller; actions do nothing until one is attached.
  void attach(std::shared_ptr<DocumentCommands> commands) { commands_ = std::move(commands); }
  void setEditorWidget(Gtk::Widget& widget);
  void setPreviewWidget(Gtk::Widget& widget);
  void setDocumentTitle(const std::string& title);
  PanelState& panels() { return panels_; }

  // Saves or discards as the user answers, then runs `leave`; nothing happens on Cancel.
  void confirmLeavingDocument(std::function<void()> leave);

 private:
  void installActions();
  void applyViewMode();
  void newDocument();
  void saveAs(std::function<void()> afterSaved = nullptr);
  bool onCloseRequest();

  std::shared_ptr<DocumentCommands> commands_;
  PanelState panels_;
  Gtk::Box root_{Gtk::Orientation::VERTICAL};
  Gtk::Paned split_{Gtk::Orientation::HORIZONTAL};
  Gtk::Box editorSlot_{Gtk::Orientation::HORIZONTAL};
  Gtk::Box previewSlot_{Gtk::Orientation::HORIZONTAL};
  Gtk::Box modeSwitcher_{Gtk::Orientation::HORIZONTAL};
  Gtk::ToggleButton editorMode_{"Editor"}, splitMode_{"Split"}, previewMode_{"Preview"};
  GtkWidget* header_ = nullptr;
  GtkWidget* title_ = nullptr;
  bool closeConfirmed_ = false;
};

// Ctrl in place of Command for the window and application actions.
void installAccelerators(Gtk::Application& application);

}  // namespace wren::app
