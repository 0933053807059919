/*
 * Builds the settings group that turns encryption of a workspace's version history on and off, and
 * the sheet that asks before it is turned on. What is on screen is derived from the
 * EncryptionModel: its changed signal runs follow(), which picks the encrypted or the plain half,
 * shows errors and opens or closes the sheet to match the pending preflight. A click on the enable
 * button only asks for a preflight; the answer goes through the confirmation flow, which is told
 * from an idle handler that the sheet has closed. follow() also remembers what it saw last time,
 * so that the histories are reloaded once when encryption comes on.
 */
#include "encryption/gtk/encryption_section.hpp"

#include <adwaita.h>

#include "encryption/gtk/recovery_code_unlock_view.hpp"
#include "encryption/gtk/recovery_code_view.hpp"
#include "encryption/gtk/sealing_progress_row.hpp"
#include "history/version_history_model.hpp"
#include "history/workspace_history_model.hpp"
#include "platform/icon_image.hpp"

namespace wren::app {

namespace {

// The label is managed, so the container it is appended to owns it. Wrapping lets long sentences
// fit the width of the sheet or group instead of widening it.
Gtk::Label* wrappedText(const std::string& text, const char* name) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_name(name);
  label->set_wrap(true);
  label->set_xalign(0);
  return label;
}

Gtk::Widget* pushedWarningBox(const std::string& text) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
  box->add_css_class("wren-pushed-warning");
  auto* icon = iconImage("dialog-warning-symbolic");
  icon->add_css_class("warning");
  icon->set_valign(Gtk::Align::START);
  auto* label = wrappedText(text, encryption_names::kPushedWarning);
  label->set_hexpand(true);
  box->append(*icon);
  box->append(*label);
  // The provider is added to this box's own style context, so the rule reaches this widget alone
  // and each warning box brings its own copy. The tint is taken from the theme's warning colour,
  // so it changes with the theme.
  auto css = Gtk::CssProvider::create();
  css->load_from_data(
      ".wren-pushed-warning { padding: 10px; border-radius: 8px; background-color: alpha(@warning_color, 0.15); }");
  box->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  return box;
}

}  // namespace

// The wording is worked out from the preflight; the caption and the pushed warning are optional
// and leave no gap when absent. Both callbacks are moved into the buttons' click signals and can
// run as long as this box exists, so whatever they capture has to live that long.
EnableEncryptionConfirmation::EnableEncryptionConfirmation(const wrenfold_core::EncryptionPreflight& preflight,
                                                           std::function<void()> onCancel,
                                                           std::function<void()> onConfirm)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 14) {
  set_margin(20);
  set_size_request(420, -1);
  const EncryptionConfirmationText text = encryptionConfirmationText(preflight);

  auto* title = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
  title->append(*iconImage("changes-prevent-symbolic"));
  auto* heading = Gtk::make_managed<Gtk::Label>("Encrypt this workspace");
  heading->add_css_class("heading");
  title->append(*heading);
  append(*title);

  append(*wrappedText(text.explanation, encryption_names::kExplanation));
  if (text.caption) {
    auto* caption = wrappedText(*text.caption, encryption_names::kCaption);
    caption->add_css_class("caption");
    caption->add_css_class("dim-label");
    append(*caption);
  }
  if (text.pushedWarning) append(*pushedWarningBox(*text.pushedWarning));
  auto* next = wrappedText("You'll be given a recovery code next. It is the only way back into your history if this "
                           "device is lost.",
                           "rt.encryption.next");
  next->add_css_class("caption");
  next->add_css_class("dim-label");
  append(*next);

  auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  auto* cancel = Gtk::make_managed<Gtk::Button>("Cancel");
  cancel->set_name(encryption_names::kCancel);
  cancel->signal_clicked().connect(std::move(onCancel));
  // An empty box that expands takes the spare width, which pushes Cancel to the left edge and the
  // confirm button to the right.
  auto* space = Gtk::make_managed<Gtk::Box>();
  space->set_hexpand(true);
  confirm_ = Gtk::make_managed<Gtk::Button>("Encrypt Workspace");
  confirm_->set_name(encryption_names::kConfirm);
  confirm_->add_css_class("suggested-action");
  confirm_->signal_clicked().connect(std::move(onConfirm));
  buttons->append(*cancel);
  buttons->append(*space);
  buttons->append(*confirm_);
  append(*buttons);
}

namespace {

// Both halves of the section exist from the start and follow() only changes which one is visible.
// The object has to be destroyed before the model and the recovery code sheet, because its
// destructor still calls them.
class EncryptionSettings : public SettingsSection {
 public:
  EncryptionSettings(const SettingsHost& target, EncryptionSectionParts parts)
      : model_(parts.encryption),
        session_(target.model.session()),
        settingsWindow_(target.settingsWindow ? Glib::wrap(target.settingsWindow) : nullptr),
        recoveryCode_(parts.recoveryCode),
        fileHistory_(std::move(parts.fileHistory)),
        workspaceHistory_(std::move(parts.workspaceHistory)),
        flow_(EncryptionConfirmationSteps{
            [this] { model_.dismissPreflight(); }, [this] { return session_->getWorkspaceRoot(); },
            [this](const std::string& root) { model_.enable(root); },
            [this](const std::string&) {
              if (fileHistory_) fileHistory_->loadFileHistory();
            },
            [this](const std::string&) {
              if (workspaceHistory_) workspaceHistory_->loadWorkspaceHistory();
            }}) {
    // The group has to exist before buildContent(), which sets its visibility. The closing
    // follow() is needed because the signal reports later changes only, not the state the model is
    // already in.
    group_ = adw_preferences_group_new();
    adw_preferences_group_set_title(ADW_PREFERENCES_GROUP(group_), "Encryption");
    gtk_widget_set_name(group_, encryption_names::kSection);
    adw_preferences_group_add(ADW_PREFERENCES_GROUP(group_), GTK_WIDGET(buildContent().gobj()));
    // The window's recovery code sheet opens over these settings while they show its window.
    if (recoveryCode_ && settingsWindow_) recoveryCode_->standOver(settingsWindow_);
    shownCode_ = model_.showingRecoveryCode();
    changed_ = model_.changed.connect([this] { follow(); });
    follow();
  }

  ~EncryptionSettings() override {
    // Both connections go first: dismissing the preflight below may raise the changed signal, and
    // neither follow() nor the idle handler may run on an object that is being torn down.
    changed_.disconnect();
    afterSheet_.disconnect();
    // Put away with the settings: that answers nothing, so nothing is enabled.
    if (sheet_) model_.dismissPreflight();
    if (recoveryCode_) recoveryCode_->standOver(nullptr);
  }

  GtkWidget* group() override { return group_; }
  void setHasWorkspace(bool hasWorkspace) override { gtk_widget_set_visible(group_, hasWorkspace); }

 private:
  Gtk::Box& buildContent() {
    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
    content->set_margin_top(4);

    encrypted_.set_spacing(8);
    auto* status = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    status->set_name(encryption_names::kStatus);
    status->add_css_class("dim-label");
    status->append(*iconImage("changes-prevent-symbolic"));
    status->append(*Gtk::make_managed<Gtk::Label>("Version history is encrypted"));
    encrypted_.append(*status);
    encrypted_.append(disableSlot_);

    plain_.set_spacing(8);
    auto* hint = wrappedText(
        "Encrypt this workspace's version history and anything you sync to a remote. Your working files stay plain "
        "Markdown.",
        encryption_names::kHint);
    hint->add_css_class("caption");
    hint->add_css_class("dim-label");
    enable_.set_name(encryption_names::kEnable);
    enable_.set_halign(Gtk::Align::START);
    // Nothing is encrypted by this click. It asks the model for a preflight, and
    // followConfirmation() opens the sheet when that arrives; without a workspace the click does
    // nothing.
    enable_.signal_clicked().connect([this] {
      if (const auto root = session_->getWorkspaceRoot()) model_.preflight(*root);
    });
    plain_.append(*hint);
    // The slot already holds the enable button and swaps it for the unlock view when the earlier
    // code is wanted, so the slot is added here and not the button.
    plain_.append(enableSlot_);

    error_.set_name(encryption_names::kError);
    error_.add_css_class("caption");
    error_.add_css_class("error");
    error_.set_wrap(true);
    error_.set_xalign(0);

    content->append(encrypted_);
    content->append(plain_);
    // A sealing taken up at a start runs with no code sheet: its progress shows here.
    content->append(sealingProgress_);
    content->append(error_);
    // Sets the first visibility only; afterwards setHasWorkspace() decides.
    gtk_widget_set_visible(group_, session_->getWorkspaceRoot().has_value());
    return *content;
  }

  // Safe to run on any model change, however often: it sets widgets from the current state, and
  // the reload and the sheet act only when something differs from the previous call.
  void follow() {
    const bool encrypted = model_.status().encrypted;
    encrypted_.set_visible(encrypted);
    plain_.set_visible(!encrypted);
    // Enabling is under way until the sealing ends.
    enable_.set_sensitive(!model_.sealing());
    // The unlock view says its own failures; the same sentence is not said twice.
    const bool unlockShown = model_.needsRecoveryCodeToUnlock();
    error_.set_text(model_.errorMessage().value_or(""));
    error_.set_visible(model_.errorMessage().has_value() && !unlockShown);
    followConfirmation();
    // The code was saved, or the earlier one typed, and the history sealed: the timelines list
    // the sealed versions.
    if ((shownCode_ || askedEarlierCode_) && !model_.showingRecoveryCode() && encrypted) {
      if (fileHistory_) fileHistory_->loadFileHistory();
      if (workspaceHistory_) workspaceHistory_->loadWorkspaceHistory();
    }
    // Remembered for the next call, so that the reload happens on a transition. A call that sees
    // the code showing stores true; the next one that finds it gone with encryption on reloads and
    // stores false; the one after that does nothing.
    shownCode_ = model_.showingRecoveryCode();
    // True only while encryption is off and the earlier code is being asked for. If the next
    // change finds encryption on, that code was accepted and the histories are reloaded.
    askedEarlierCode_ = !encrypted && model_.needsRecoveryCodeToUnlock();
  }

  // The sheet is up exactly while a preflight waits for an answer.
  void followConfirmation() {
    const auto& preflight = model_.pendingPreflight();
    // Already in step: a preflight with its sheet up, or neither. This keeps unrelated model
    // changes from opening a second sheet.
    if (preflight.has_value() == bool(sheet_)) return;
    if (!preflight) {
      sheet_.close();
      // Once the sheet is gone: the user's answer decides whether anything is enabled.
      afterSheet_.disconnect();
      // Dropping an earlier handler first leaves at most one waiting. Returning false makes it run
      // once; the destructor disconnects it in case the settings go before the main loop is idle.
      afterSheet_ = Glib::signal_idle().connect([this] {
        flow_.sheetClosed();
        return false;
      });
      return;
    }
    // With no settings window there is nothing to stand over: the sheet stays closed and the
    // preflight stays unanswered.
    if (!settingsWindow_) return;
    Gtk::Window& sheet = sheet_.open(*settingsWindow_, encryption_names::kSheet, "Encrypt Workspace", 420, -1);
    sheet.set_resizable(false);
    auto* content = Gtk::make_managed<EnableEncryptionConfirmation>(
        *preflight, [this] { flow_.cancel(); }, [this] { flow_.confirm(); });
    sheet.set_child(*content);
    sheet.set_default_widget(content->confirmButton());
    // Escape and the window's own close put it away as Cancel does.
    sheet.signal_close_request().connect(
        [this] {
          flow_.cancel();
          // True stops the toolkit's own closing. The sheet goes when the model no longer has a
          // preflight and followConfirmation() closes it, so both ways out take the same path.
          return true;
        },
        false);
    sheet.present();
    content->confirmButton().grab_focus();
  }

  EncryptionModel& model_;
  std::shared_ptr<wrenfold_core::DocumentSession> session_;
  // Not owned, and null when the host gave no window.
  Gtk::Window* settingsWindow_;
  RecoveryCodeSheet* recoveryCode_;
  std::shared_ptr<VersionHistoryModel> fileHistory_;
  std::shared_ptr<WorkspaceHistoryModel> workspaceHistory_;
  EncryptionConfirmationFlow flow_;
  GtkWidget* group_ = nullptr;
  Gtk::Box encrypted_{Gtk::Orientation::VERTICAL}, plain_{Gtk::Orientation::VERTICAL};
  Gtk::Button enable_{"Enable Encryption\u2026"};
  // Owned here rather than by the widget tree: they stop following the window's encryption when
  // these settings go, however long the closed window's widgets stay about.
  EncryptionDisableSlot disableSlot_{model_, [this] {
    if (const auto root = session_->getWorkspaceRoot()) model_.disable(*root);
  }};
  // Declared after enable_, which it keeps by reference, so it is built later and destroyed sooner
  // than the button.
  RecoveryCodeSlot enableSlot_{model_, enable_, false};
  Gtk::Label error_;
  SealingProgressRow sealingProgress_{model_};
  SheetHolder sheet_;
  bool shownCode_ = false;
  bool askedEarlierCode_ = false;
  sigc::connection changed_, afterSheet_;
};

}  // namespace

// The model is kept by reference and the recovery code sheet by plain pointer, while the histories
// are shared; only the histories are kept alive by the section.
std::unique_ptr<SettingsSection> makeEncryptionSection(const SettingsHost& host, EncryptionSectionParts parts) {
  return std::make_unique<EncryptionSettings>(host, std::move(parts));
}

}  // namespace wren::app
