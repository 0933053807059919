// One editor window: the AdwHeaderBar with the view-mode switcher, the toolbar and the primary
// menu, the window's actions from the action table, and the close request, which asks about
// unsaved changes first. Below the header stands the content view; what the document actions do is the
// document controller's, attached with the way to take the editor page's current text.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <memory>

#include "shell/document_commands.hpp"
#include "shell/leave_document.hpp"
#include "shell/gtk/action_installer.hpp"
#include "shell/gtk/content_view.hpp"
#include "shell/gtk/window_toolbar.hpp"
#include "shell/panel_state.hpp"

namespace wren::app {

class EditorWindow : public Gtk::ApplicationWindow {
 public:
  explicit EditorWindow(const Glib::RefPtr<Gtk::Application>& application);
  ~EditorWindow() override;

  // The document controller; the document actions do nothing until one is attached.
  // The asker puts the document's questions to the user and outlives the window's LeaveDocument.
  void attach(std::shared_ptr<DocumentCommands> commands, DocumentAsker& asker, TakeEditorText takeEditorText = nullptr);
  void setDocumentTitle(const std::string& title);
  PanelState& panels() { return panels_; }
  ContentView& content() { return content_; }
  ActionHandlers& actions() { return actions_; }
  // Null until a document controller is attached.
  LeaveDocument* leaveDocument() { return leave_.get(); }

  // Shows the window; a window whose content is not ready to take keys yet may wait for it.
  virtual void presentWhenReady() { present(); }
  // Closes without asking: the user has already answered (while quitting).
  void closeAnswered();
  // Creates the window's actions from the handlers added so far: called once, after every
  // feature of the window has added its own.
  void installActions();
  // The window state the menu's rules read; without one the window counts as an editor window on
  // a Markdown note.
  void setCommandContext(std::function<CommandContext()> context) { commandContext_ = std::move(context); }
  // Enables the actions and rebuilds the primary menu for the window's state now.
  void refreshCommands();
  Gtk::MenuButton& menuButton() { return menuButton_; }
  WindowToolbar& toolbar() { return toolbar_; }
  // A feature's controls at the header bar's end, before the primary menu.
  void packHeaderEnd(Gtk::Widget& widget);

 private:
  void syncViewModeAction();
  bool onCloseRequest();
  // Keeps the focus on a widget that is on screen (see the constructor).
  void followFocus();
  void restoreShownFocus();
  // Whether the focus is on a closed menu's hidden item or on its button.
  bool focusLeftByClosedMenu();

  std::shared_ptr<DocumentCommands> commands_;
  std::unique_ptr<LeaveDocument> leave_;
  PanelState panels_;
  ActionHandlers actions_;
  ContentView content_;
  Gtk::Box root_{Gtk::Orientation::VERTICAL};
  Gtk::Box modeSwitcher_{Gtk::Orientation::HORIZONTAL};
  Gtk::ToggleButton editorMode_{"Editor"}, splitMode_{"Split"}, previewMode_{"Preview"};
  Gtk::MenuButton menuButton_;
  WindowToolbar toolbar_;
  Gtk::Box panelButtons_{Gtk::Orientation::HORIZONTAL};
  Gtk::ScrolledWindow panelButtonsClip_;
  GtkWidget* header_ = nullptr;
  GtkWidget* title_ = nullptr;
  bool closeAnswered_ = false;
  std::function<CommandContext()> commandContext_;
  MenuNode shownMenu_;
  // The last focused widget on screen outside a menu and its button, held weakly.
  GWeakRef shownFocus_;
  bool focusInMenu_ = false;
  sigc::connection focusRestore_;
};

}  // namespace wren::app
