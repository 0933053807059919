// One open document on screen: the window shell, its view model, and the editor and preview
// pages the core builds, kept in step with the model's text, renders and title.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "document/editor_text_binding.hpp"
#include "document/editor_view_model.hpp"
#include "pages/gtk/editor_web_view.hpp"
#include "shell/gtk/editor_window.hpp"
#include "pages/gtk/preview_web_view.hpp"

namespace wren::app {

class DocumentWindow : public EditorWindow {
 public:
  // `file` opens in the window; `folder` becomes its workspace.
  DocumentWindow(const Glib::RefPtr<Gtk::Application>& application, EditorServices services,
                 const std::optional<std::string>& file, const std::optional<std::string>& folder);
  ~DocumentWindow() override;

  const std::shared_ptr<EditorViewModel>& model() const { return model_; }
  EditorWebView& editor() { return *editor_; }
  PreviewWebView& preview() { return *preview_; }

 private:
  EditorInputs editorInputs();
  PreviewInputs previewInputs();
  void modelChanged();
  // When the model's document or external-edit generation moved on: the editor host takes the
  // model's text whole. Whether it did.
  bool takeNewGenerations();
  void appearanceChanged();
  void applyBackground();
  // The preview page starts once the editor page is ready or the preview is shown, whichever
  // comes first: started beside the editor, its process and scripts slow the editor's start.
  void startPreview();
  void startPreviewIfShown();
  void updatePreview();

  AppModel& app_;
  std::string windowId_ = newWindowId();
  Glib::RefPtr<Gtk::CssProvider> background_ = Gtk::CssProvider::create();

  std::shared_ptr<wrenfold_core::WrenCore> core_;
  std::shared_ptr<EditorViewModel> model_;
  EditorTextBinding binding_;
  std::unique_ptr<EditorWebView> editor_;
  std::unique_ptr<PreviewWebView> preview_;
  int64_t seenDocumentGeneration_ = 0;
  int64_t seenExternalEditGeneration_ = 0;
  bool previewStarted_ = false;
  std::vector<sigc::connection> connections_;
};

}  // namespace wren::app
