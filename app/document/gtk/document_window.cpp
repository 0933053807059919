#include "document/gtk/document_window.hpp"

#include <filesystem>
#include <tuple>
#include <utility>

#include "platform/gtk_dialogs.hpp"
#include "pages/active_block.hpp"
#include "pages/gtk/webkit_hosting.hpp"
#include "support/logger.hpp"
#include "support/web_resources.hpp"

namespace wren::app {

namespace core = wrenfold_core;

namespace {

EditorTheme editorThemeFrom(const core::ThemeTokens& tokens) {
  return {tokens.isDark, tokens.editorBg, tokens.editorLineHighlight, tokens.editorCursor, tokens.editorSelection};
}

// How long a save waits for a starting editor to take the keys held for it.
constexpr unsigned kEditorStartLimitMs = 10000;

}  // namespace

DocumentWindow::DocumentWindow(const Glib::RefPtr<Gtk::Application>& application, EditorServices services,
                               const std::optional<std::string>& file, const std::optional<std::string>& folder)
    : EditorWindow(application),
      app_(services.app),
      scheduler_(services.scheduler),
      mainQueue_(services.mainQueue),
      workers_(services.workers),
      core_(services.core),
      model_(EditorViewModel::create(std::move(services))) {
  // The reference in the moved-from services still names the application's queue.
  MainQueue& mainQueue = services.mainQueue;
  const auto dispatchMain = [&mainQueue](Task task) { mainQueue.post(std::move(task)); };

  connections_.push_back(model_->alert.connect([this](const std::string& title, const std::string& message) {
    // Whether the window stays to show it is known once its first note has settled.
    if (openingFirstNote_) {
      firstOpenAlert_ = {title, message};
      return;
    }
    showAlert(*this, title, message);
  }));
  connections_.push_back(model_->openWithDefaultApp.connect([](const std::string& path) {
    defaultExternalOpener()(Glib::filename_to_uri(path));
  }));
  // The note is read off the main thread while the editor page is built; keys typed before it is
  // in the editor are held (see holdKey), so none lands in an empty editor that the note replaces.
  if (folder) model_->openWorkspace(*folder);
  if (file) {
    openingFirstNote_ = true;
    model_->openPath(*file, [this, alive = std::weak_ptr<bool>(alive_)](bool opened) {
      if (alive.lock()) firstNoteSettled(opened);
    });
  }

  const EditorInputs initial = editorInputs();
  const core::EditorThemeColors colors{initial.theme.isDark, initial.theme.editorBg, initial.theme.editorLineHighlight,
                                       initial.theme.editorCursor, initial.theme.editorSelection};
  const std::string editorPage = core::buildEditorHtml(
      {initial.text, initial.fontSize, colors, webResourcesBaseUrl(), loadBridgeScript("editor").value_or("")});
  editor_ = std::make_unique<EditorWebView>(
      editorPage, initial,
      EditorHostActions{.evaluate = nullptr,
                        .dispatchMain = dispatchMain,
                        .setText =
                            [this](const std::string& text) {
                              TakingEditorText taking(takingEditorText_);
                              binding_.editorWrote(text,
                                                   [this](const std::string& t) { model_->editorTextDidChange(t); });
                            },
                        .setActiveBlock =
                            [this](const std::optional<ActiveBlock>& block) {
                              if (block == activeBlock_) return;
                              activeBlock_ = block;
                              updatePreview();
                            },
                        .imagePasted = [this](const std::string& bytes) { editorImagePasted_.emit(bytes); },
                        .pageReady = [this] { editorReady(); },
                        .evaluateForResult = nullptr,
                        .editText =
                            [this](const std::vector<TextEdit>& edits) {
                              TakingEditorText taking(takingEditorText_);
                              return binding_.editorEdited(
                                  edits, [this](const std::vector<TextEdit>& e) { return model_->editorTextEdited(e); });
                            }});

  const std::string previewBridge = loadBridgeScript("preview").value_or("");
  const std::string snippetCss = core_->previewSnippetCss();
  preview_ = std::make_unique<PreviewWebView>(
      [previewBridge, snippetCss](const PreviewPageLoad& load) {
        // The page's own scripts and styles come from the bundle; its base URL is the note's folder.
        return core::buildPreviewHtml({load.bodyHtml, load.fontSize, load.showMinimap,
                                       core::PreviewScrollMode::container, "wren-bundle:///", previewBridge,
                                       snippetCss});
      },
      [this, &mainQueue](const std::string& target) {
        // Following a link may load another page into this view: never inside the page's callback.
        std::weak_ptr<EditorViewModel> weak = model_;
        mainQueue.post([weak, target] {
          if (auto model = weak.lock()) model->openWikiLink(target);
        });
      },
      dispatchMain);

  content().setUserDefaults(&app_.userDefaults());
  content().setEditor(editor_->widget());
  content().setPreview(preview_->widget());
  // Typing into a window that has just opened goes into the note, with no click first.
  if (panels().viewMode() != PanelState::previewOnly) editor_->widget().grab_focus();
  // Every save and every leaving of the note first takes the text on screen.
  attach(model_, asker_, [this](std::function<void()> then) { takeEditorText(std::move(then)); });
}

WindowContext DocumentWindow::context() {
  return WindowContext{.window = *this,
                       .actions = actions(),
                       .content = content(),
                       .panels = panels(),
                       .document = model_,
                       .editor = *editor_,
                       .editorImagePasted = editorImagePasted_,
                       .takeEditorText = [this](std::function<void()> then) { takeEditorText(std::move(then)); },
                       .app = app_,
                       .scheduler = scheduler_,
                       .main = mainQueue_,
                       .workers = workers_,
                       .windowId = windowId_,
                       .parts = parts_,
                       .settings = settings_,
                       .closing = closing_};
}

void DocumentWindow::featuresInstalled() {
  setCommandContext([this] { return commandContext(); });
  installActions();

  loading_.set_name("rt.editor.loading");
  loading_.set_visible(false);
  content().add_overlay(loading_);
  holdKeys_->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  holdKeys_->signal_key_pressed().connect(
      [this](guint keyval, guint, Gdk::ModifierType state) { return holdKey(keyval, state); }, false);
  add_controller(holdKeys_);

  connections_.push_back(model_->textUpdates.connect([this](const std::string& text) {
    // The editor's own text coming back holds nothing the editor lacks; looking at it would cost
    // a large note's size per key.
    if (takingEditorText_) return;
    // Another document's text arrives before the model says it changed: taken as a new document,
    // not as an edit of the old one (which the editor would apply undoably and echo back).
    if (!takeNewGenerations()) binding_.textUpdate(text);
    editor_->update(editorInputs());
  }));
  connections_.push_back(model_->changed.connect([this] { modelChanged(); }));
  connections_.push_back(model_->previewChanged.connect([this] { updatePreview(); }));
  connections_.push_back(model_->switchSettled.connect([this] { deliverHeldKeys(); }));
  connections_.push_back(panels().changed.connect([this] {
    startPreviewIfShown();
    updatePreview();
  }));
  model_->setLeaveGuard([this](std::function<void()> leave) { leaveDocument()->confirmLeaving(std::move(leave)); });
  connections_.push_back(app_.appearance().changed.connect([this] { appearanceChanged(); }));
  connections_.push_back(app_.recentsChanged.connect([this] { refreshCommands(); }));
  connections_.push_back(model_->outsideChanges().mergeChanged.connect([this] { refreshCommands(); }));
  add_css_class("wren-document");
  Gtk::StyleContext::add_provider_for_display(get_display(), background_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  applyBackground();

  app_.windows()->registerWindow(windowId_, model_, [this] { present(); });
  // A closed window is never raised for its note again: it leaves the registry as it goes.
  signal_hide().connect([this] { app_.windows()->unregisterWindow(windowId_); });
  property_is_active().signal_changed().connect([this] {
    if (is_active()) app_.windows()->activate(windowId_);
  });

  modelChanged();
  startPreviewIfShown();
}

DocumentWindow::~DocumentWindow() {
  afterReadyTimer_.disconnect();
  closing_.emit();
  for (auto& connection : connections_) connection.disconnect();
  app_.windows()->unregisterWindow(windowId_);
  Gtk::StyleContext::remove_provider_for_display(get_display(), background_);
  parts_.clear();
}

void DocumentWindow::firstNoteSettled(bool opened) {
  openingFirstNote_ = false;
  std::optional<Alert> alert = std::exchange(firstOpenAlert_, std::nullopt);
  if (opened) {
    if (alert) showAlert(*this, alert->title, alert->message);
    return;
  }
  // A window made for a note it could not open has nothing to show, unless keys were typed into
  // it meanwhile: those stay, in the window, as an untitled note.
  takeEditorText([this, alive = std::weak_ptr<bool>(alive_), alert] {
    if (!alive.lock()) return;
    if (model_->hasUnsavedChanges()) {
      if (alert) showAlert(*this, alert->title, alert->message);
      return;
    }
    // Told over the window in front once this one is gone, or on its own when none is left; the
    // window closes after the alert is up, so the application stays until it is answered.
    if (alert) {
      if (auto application = get_application()) showAlert(*application, otherShownWindow(), alert->title, alert->message);
    }
    closeAnswered();
  });
}

Gtk::Window* DocumentWindow::otherShownWindow() {
  auto application = get_application();
  if (!application) return nullptr;
  // The application lists its windows most recently focused first.
  for (Gtk::Window* window : application->get_windows()) {
    if (window != this && window->get_visible() && dynamic_cast<EditorWindow*>(window)) return window;
  }
  return nullptr;
}

// A theme or font size change reaches both pages by script; neither page reloads.
void DocumentWindow::appearanceChanged() {
  applyBackground();
  editor_->update(editorInputs());
  updatePreview();
}

void DocumentWindow::presentWhenReady() {
  // WebKit does not finish loading a page whose window is not on screen, so the window shows at
  // once: in the theme's colours with a loading note until its editor is ready, taking the
  // keys typed meanwhile.
  loading_.set_visible(!editor_->isReady());
  present();
}

bool DocumentWindow::keysGoToEditor() const { return keysGoToEditor_ && !model_->switchingDocument(); }

void DocumentWindow::takeEditorText(std::function<void()> then) {
  if (keysGoToEditor() || heldKeys_.empty()) {
    editor_->takeCurrentText(std::move(then));
    return;
  }
  // Held keys become text only in the editor: wait for it, but not for ever (a page that never
  // starts must not keep the window from saving or closing).
  afterReady_.push_back(std::move(then));
  if (!afterReadyTimer_.connected()) {
    afterReadyTimer_ = Glib::signal_timeout().connect(
        [this] {
          runAfterReady();
          return false;
        },
        kEditorStartLimitMs);
  }
}

void DocumentWindow::runAfterReady() {
  afterReadyTimer_.disconnect();
  auto waiting = std::move(afterReady_);
  afterReady_.clear();
  for (auto& then : waiting) editor_->takeCurrentText(std::move(then));
}

bool DocumentWindow::holdKey(guint keyval, Gdk::ModifierType state) {
  if (keysGoToEditor()) return false;
  // Keys typed into another field of the window (a search field) are that field's.
  if (Gtk::Widget* focus = get_focus(); focus && GTK_IS_EDITABLE(focus->gobj())) return false;
  // Shortcuts keep working; only what would type text is held.
  if ((state & (Gdk::ModifierType::CONTROL_MASK | Gdk::ModifierType::ALT_MASK)) != Gdk::ModifierType{}) return false;
  const bool backspace = keyval == GDK_KEY_BackSpace;
  std::string text;
  if (keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter) {
    text = "\n";
  } else if (keyval == GDK_KEY_Tab) {
    text = "\t";
  } else if (!backspace) {
    const gunichar character = gdk_keyval_to_unicode(keyval);
    if (character == 0 || g_unichar_iscntrl(character)) return false;
    char utf8[6];
    text.assign(utf8, g_unichar_to_utf8(character, utf8));
  }
  // Keys already held (for a note on its way in) stay ahead of every later one.
  if (heldKeys_.empty() && canTypeAhead()) {
    typeAhead(backspace, text);
  } else if (backspace) {
    heldKeys_.backspace();
  } else {
    heldKeys_.type(text);
  }
  return true;
}

bool DocumentWindow::canTypeAhead() const {
  if (editor_->isReady() || model_->switchingDocument()) return false;
  const std::string& note = binding_.text(model_->markdownText());
  return note.starts_with(typedAhead_.typed()) &&
         TypedAhead::editorShowsExactly(std::string_view(note).substr(typedAhead_.typed().size()));
}

void DocumentWindow::typeAhead(bool backspace, const std::string& text) {
  const std::string& note = binding_.text(model_->markdownText());
  std::string typed = backspace ? typedAhead_.backspace(note) : typedAhead_.type(note, text);
  if (typed == note) return;
  // As the editor's own change would: the note, its title and a save all hold the key at once.
  binding_.editorWrote(typed, [this](const std::string& t) { model_->editorTextDidChange(t); });
}

void DocumentWindow::editorReady() {
  loading_.set_visible(false);
  deliverHeldKeys();
  // A hidden preview stays unmade: its page and web process come when it is first shown.
  startPreviewIfShown();
}

void DocumentWindow::deliverHeldKeys() {
  // Keys typed while another note is on its way belong to that note: they wait for it.
  if (model_->switchingDocument()) return;
  if (!editor_->isReady()) {
    // The note is in before the editor: the keys held for it go into its text where they can,
    // and a save that waited for them goes ahead.
    if (!heldKeys_.empty() && canTypeAhead()) {
      typeAhead(false, heldKeys_.take());
      runAfterReady();
    }
    return;
  }
  // The held keys go first: a key pressed from now on reaches the page after them. Keys typed
  // ahead are in the page's text already; its caret moves past them.
  if (!typedAhead_.typed().empty()) editor_->takeTypedAhead(typedAhead_.take());
  if (!heldKeys_.empty()) editor_->type(heldKeys_.take());
  keysGoToEditor_ = true;
  runAfterReady();
}

void DocumentWindow::startPreview() {
  if (previewStarted_) return;
  previewStarted_ = true;
  updatePreview();
}

void DocumentWindow::startPreviewIfShown() {
  if (panels().viewMode() != PanelState::editorOnly) startPreview();
}

void DocumentWindow::updatePreview() {
  if (previewStarted_) preview_->update(previewInputs());
}

CommandContext DocumentWindow::commandContext() {
  CommandContext context{.hasEditor = true,
                         .markdown = model_->documentKind() == core::DocumentKind::markdown,
                         .mergeWindowOpen = model_->outsideChanges().mergeWindow() != nullptr};
  for (const auto& panel : content().panelSpecs()) {
    if (panels().showing(panel.pane)) context.panelsShown.insert(panel.toggleAction);
  }
  context.lists["win.open-recent-file"] = model_->recentFiles();
  context.lists["win.open-recent-workspace"] = model_->recentWorkspaces();
  return context;
}

void DocumentWindow::modelChanged() {
  setDocumentTitle(model_->windowTitle());
  refreshCommands();
  takeNewGenerations();
  editor_->update(editorInputs());
}

bool DocumentWindow::takeNewGenerations() {
  if (model_->documentGeneration() == seenDocumentGeneration_ &&
      model_->externalEditGeneration() == seenExternalEditGeneration_) {
    return false;
  }
  seenDocumentGeneration_ = model_->documentGeneration();
  seenExternalEditGeneration_ = model_->externalEditGeneration();
  binding_.generationChanged(model_->markdownText());
  // Keys typed ahead belonged to the text now replaced.
  typedAhead_.clear();
  return true;
}

void DocumentWindow::applyBackground() {
  Gdk::RGBA colour;
  // Only a colour the platform can read reaches the style sheet.
  if (colour.set(app_.appearance().resolvedTheme().bgPrimary)) {
    background_->load_from_data("window.wren-document { background-color: " + colour.to_string() + "; }");
  }
}

EditorInputs DocumentWindow::editorInputs() {
  EditorInputs inputs;
  inputs.text = binding_.text(model_->markdownText());
  inputs.theme = editorThemeFrom(app_.appearance().resolvedTheme());
  inputs.fontSize = app_.appearance().fontSize();
  inputs.documentGeneration = model_->documentGeneration();
  inputs.externalEditGeneration = model_->externalEditGeneration();
  inputs.isSvg = model_->documentKind() == core::DocumentKind::svg;
  return inputs;
}

PreviewInputs DocumentWindow::previewInputs() {
  PreviewInputs inputs;
  const bool previewOnly = panels().viewMode() == PanelState::previewOnly;
  inputs.html = previewBody(model_->previewHtml(), activeBlock_, previewOnly);
  inputs.showMinimap = previewOnly;
  inputs.fontSize = app_.appearance().fontSize();
  inputs.isDark = app_.appearance().resolvedTheme().isDark;
  if (const auto& path = model_->documentPath()) {
    inputs.documentDirectory = std::filesystem::path(*path).parent_path();
  }
  inputs.documentGeneration = model_->documentGeneration();
  return inputs;
}

}  // namespace wren::app
