#include "shell/gtk/editor_window.hpp"

#include <adwaita.h>

#include "platform/gtk_dialogs.hpp"

namespace wren::app {

EditorWindow::EditorWindow(const Glib::RefPtr<Gtk::Application>& application) {
  set_application(application);
  set_default_size(1100, 720);
  set_title("Untitled");

  header_ = adw_header_bar_new();
  gtk_widget_set_name(header_, "rt.window.header");
  title_ = adw_window_title_new("Untitled", nullptr);
  adw_header_bar_set_title_widget(ADW_HEADER_BAR(header_), title_);

  modeSwitcher_.add_css_class("linked");
  modeSwitcher_.set_tooltip_text("Switch between Editor and Live Preview");
  splitMode_.set_group(editorMode_);
  previewMode_.set_group(editorMode_);
  const std::pair<Gtk::ToggleButton*, int> modes[] = {
      {&editorMode_, PanelState::editorOnly}, {&splitMode_, PanelState::split}, {&previewMode_, PanelState::previewOnly}};
  for (auto [button, mode] : modes) {
    modeSwitcher_.append(*button);
    button->signal_toggled().connect([this, button, mode] {
      if (button->get_active() && panels_.viewMode() != mode) panels_.setViewMode(mode);
    });
  }
  adw_header_bar_pack_start(ADW_HEADER_BAR(header_), GTK_WIDGET(modeSwitcher_.gobj()));
  gtk_box_append(root_.gobj(), header_);

  editorSlot_.set_name("rt.editor.web");
  previewSlot_.set_name("rt.preview.web");
  for (Gtk::Box* slot : {&editorSlot_, &previewSlot_}) {
    slot->set_hexpand(true);
    slot->set_vexpand(true);
    slot->set_size_request(300, 300);
  }
  split_.set_start_child(editorSlot_);
  split_.set_end_child(previewSlot_);
  split_.set_resize_start_child(true);
  split_.set_resize_end_child(true);
  split_.set_vexpand(true);
  root_.append(split_);
  set_child(root_);

  panels_.changed.connect([this] { applyViewMode(); });
  applyViewMode();
  installActions();
  signal_close_request().connect(sigc::mem_fun(*this, &EditorWindow::onCloseRequest), false);
}

EditorWindow::~EditorWindow() = default;

void EditorWindow::setEditorWidget(Gtk::Widget& widget) {
  widget.set_hexpand(true);
  widget.set_vexpand(true);
  editorSlot_.append(widget);
}

void EditorWindow::setPreviewWidget(Gtk::Widget& widget) {
  widget.set_hexpand(true);
  widget.set_vexpand(true);
  previewSlot_.append(widget);
}

void EditorWindow::setDocumentTitle(const std::string& title) {
  set_title(title);
  adw_window_title_set_title(ADW_WINDOW_TITLE(title_), title.c_str());
}

void EditorWindow::applyViewMode() {
  const int mode = panels_.viewMode();
  // The preview stays loaded while hidden, so switching back shows the current render at once.
  editorSlot_.set_visible(mode != PanelState::previewOnly);
  previewSlot_.set_visible(mode == PanelState::previewOnly || mode == PanelState::split);
  Gtk::ToggleButton& active = mode == PanelState::split         ? splitMode_
                              : mode == PanelState::previewOnly ? previewMode_
                                                                : editorMode_;
  if (!active.get_active()) active.set_active(true);
}

void EditorWindow::installActions() {
  add_action("new", [this] { newDocument(); });
  add_action("open", [this] {
    if (!commands_) return;
    auto choose = [this] {
      chooseFileToOpen(*this, [this](std::optional<std::string> path) {
        if (path && commands_) commands_->openPath(*path);
      });
    };
    // A saved document is saved by the controller before it switches; an untitled one would be lost.
    if (commands_->isUntitled()) {
      confirmLeavingDocument(choose);
    } else {
      choose();
    }
  });
  add_action("open-workspace", [this] {
    chooseFolder(*this, [this](std::optional<std::string> folder) {
      if (folder && commands_) commands_->openWorkspace(*folder);
    });
  });
  add_action("save", [this] {
    if (!commands_) return;
    if (commands_->isUntitled()) {
      saveAs();
    } else {
      commands_->save();
    }
  });
  add_action("save-as", [this] { saveAs(); });
  add_action("view-editor", [this] { panels_.setViewMode(PanelState::editorOnly); });
  add_action("view-preview", [this] { panels_.setViewMode(PanelState::previewOnly); });
  add_action("view-split", [this] { panels_.setViewMode(PanelState::split); });
}

void EditorWindow::newDocument() {
  if (!commands_) return;
  if (!commands_->hasUnsavedChanges()) {
    commands_->newDocument();
    return;
  }
  askUnsaved(*this, newFilePrompt(), [this](UnsavedChoice choice) {
    if (choice == UnsavedChoice::discard && commands_) commands_->newDocument();
  });
}

void EditorWindow::saveAs(std::function<void()> afterSaved) {
  if (!commands_) return;
  const std::string name = commands_->isUntitled() ? "Untitled.md" : commands_->documentFileName();
  // The chooser only names a path; the core decides whether and what is written.
  chooseSavePath(*this, name, [this, afterSaved = std::move(afterSaved)](std::optional<std::string> path) {
    if (!path || !commands_) return;
    commands_->saveAs(*path);
    if (afterSaved && !commands_->hasUnsavedChanges()) afterSaved();
  });
}

void EditorWindow::confirmLeavingDocument(std::function<void()> leave) {
  if (!commands_ || !commands_->hasUnsavedChanges()) {
    leave();
    return;
  }
  askUnsaved(*this, closePrompt(commands_->documentFileName()), [this, leave](UnsavedChoice choice) {
    switch (choice) {
      case UnsavedChoice::cancel: return;
      case UnsavedChoice::discard: leave(); return;
      case UnsavedChoice::save:
        if (commands_->isUntitled()) {
          saveAs(leave);
          return;
        }
        commands_->save();
        // A refused save keeps the document open with its text.
        if (!commands_->hasUnsavedChanges()) leave();
        return;
    }
  });
}

bool EditorWindow::onCloseRequest() {
  if (closeConfirmed_ || !commands_ || !commands_->hasUnsavedChanges()) return false;
  confirmLeavingDocument([this] {
    closeConfirmed_ = true;
    close();
  });
  return true;
}

void installAccelerators(Gtk::Application& application) {
  const std::pair<const char*, const char*> accels[] = {
      {"app.new-window", "<Shift><Control>n"}, {"win.new", "<Control>n"},
      {"win.open", "<Control>o"},              {"win.open-workspace", "<Shift><Control>o"},
      {"win.save", "<Control>s"},              {"win.save-as", "<Shift><Control>s"},
      {"win.view-editor", "<Control>1"},       {"win.view-preview", "<Control>2"},
      {"win.view-split", "<Control>3"},        {"app.quit", "<Control>q"},
  };
  for (const auto& [action, accel] : accels) application.set_accel_for_action(action, accel);
}

}  // namespace wren::app
