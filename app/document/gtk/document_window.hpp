// One open document on screen: the window shell, its view model, and the editor and preview
// pages the core builds, kept in step with the model's text, renders and title. The features
// come from the top file's list of installs, each given the window's context(); the window keeps
// what they leave in its parts and knows none of them. Until its editor
// can take keys the window shows a loading state and types the keys typed meanwhile into the
// note's text, where the editor will show that text as it stands, or else holds them; it holds
// them too while another note is on its way in, and types them into that note.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "document/editor_text_binding.hpp"
#include "document/editor_view_model.hpp"
#include "document/gtk/gtk_document_asker.hpp"
#include "document/gtk/window_context.hpp"
#include "document/held_keys.hpp"
#include "pages/active_block.hpp"
#include "pages/gtk/editor_web_view.hpp"
#include "pages/gtk/preview_web_view.hpp"
#include "shell/gtk/editor_window.hpp"

namespace wren::app {

class DocumentWindow : public EditorWindow {
 public:
  // `file` opens in the window; `folder` becomes its workspace. The window is ready once its
  // features are installed through context() and featuresInstalled() has been called.
  DocumentWindow(const Glib::RefPtr<Gtk::Application>& application, EditorServices services,
                 const std::optional<std::string>& file, const std::optional<std::string>& folder);
  ~DocumentWindow() override;

  // What each feature's install is given.
  WindowContext context();
  // Makes the actions the features added and starts following the model.
  void featuresInstalled();

  const std::shared_ptr<EditorViewModel>& model() const { return model_; }
  EditorWebView& editor() { return *editor_; }
  PreviewWebView& preview() { return *preview_; }
  Parts& parts() { return parts_; }
  const SettingsRegistry& settings() const { return settings_; }

  void presentWhenReady() override;

 private:
  struct Alert {
    std::string title, message;
  };
  // The window was made for a note: when that note could not be opened the window goes, and its
  // alert is told elsewhere.
  void firstNoteSettled(bool opened);
  Gtk::Window* otherShownWindow();
  EditorInputs editorInputs();
  CommandContext commandContext();
  PreviewInputs previewInputs();
  void modelChanged();
  // When the model's document or external-edit generation moved on: the editor host takes the
  // model's text whole. Whether it did.
  bool takeNewGenerations();
  void appearanceChanged();
  void applyBackground();
  void editorReady();
  // Types the held keys into the editor once it is ready and no note is on its way in; before
  // the editor is ready, into the note's text where they can go there.
  void deliverHeldKeys();
  bool keysGoToEditor() const;
  // Takes the editor's text for a save or a leave, once the keys held for it are in it.
  void takeEditorText(std::function<void()> then);
  void runAfterReady();
  bool holdKey(guint keyval, Gdk::ModifierType state);
  // Whether a key typed before the editor is ready can go straight into the note's text.
  bool canTypeAhead() const;
  void typeAhead(bool backspace, const std::string& text);
  // The preview page starts once the editor page is ready or the preview is shown, whichever
  // comes first: started beside the editor, its process and scripts slow the editor's start.
  void startPreview();
  void startPreviewIfShown();
  void updatePreview();

  AppModel& app_;
  Scheduler& scheduler_;
  MainQueue& mainQueue_;
  WorkerQueue& workers_;
  std::string windowId_ = newWindowId();
  Glib::RefPtr<Gtk::CssProvider> background_ = Gtk::CssProvider::create();

  std::shared_ptr<wrenfold_core::WrenCore> core_;
  GtkDocumentAsker asker_{*this};
  std::shared_ptr<EditorViewModel> model_;
  EditorTextBinding binding_;
  // Set while the editor's own text or edits pass into the view model.
  bool takingEditorText_ = false;
  struct TakingEditorText {
    explicit TakingEditorText(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
    ~TakingEditorText() { flag_ = was_; }
    bool& flag_;
    bool was_;
  };
  std::unique_ptr<EditorWebView> editor_;
  std::unique_ptr<PreviewWebView> preview_;
  int64_t seenDocumentGeneration_ = 0;
  int64_t seenExternalEditGeneration_ = 0;
  bool previewStarted_ = false;
  // The diagram or formula under the editor's caret, as the page last reported it.
  std::optional<ActiveBlock> activeBlock_;
  HeldKeys heldKeys_;
  TypedAhead typedAhead_;
  // Set once the held keys are typed into the editor: until then every key is held, so none
  // overtakes them. Keys are held again while a note is on its way in (keysGoToEditor()).
  bool keysGoToEditor_ = false;
  std::vector<std::function<void()>> afterReady_;
  sigc::connection afterReadyTimer_;
  Gtk::Label loading_{"Loading the editor\u2026"};
  Glib::RefPtr<Gtk::EventControllerKey> holdKeys_ = Gtk::EventControllerKey::create();
  std::vector<sigc::connection> connections_;
  bool openingFirstNote_ = false;
  std::optional<Alert> firstOpenAlert_;
  // Dropped with the window, so work that finishes after it does nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  sigc::signal<void(const std::string&)> editorImagePasted_;
  sigc::signal<void()> closing_;
  SettingsRegistry settings_;
  // Declared last: the features' parts go before everything they were given.
  Parts parts_;
};

}  // namespace wren::app
