/*
 * The git remote form: edits go into the model's drafts, the buttons call the model, and each
 * change signal runs show(). What is shown or can be pressed is decided by
 * planGitRemoteControls(), and show() only copies that plan onto the widgets. The drafts are the
 * exception, as they are read straight from the model and written under showing_, so that filling
 * a field is not taken for typing.
 */
#include "sync/gtk/git_remote_controls.hpp"

#include "sync/git_remote_controls_plan.hpp"
#include "platform/gtk_dialogs.hpp"

namespace wren::app {

namespace {

// Gives a label the form's small wrapping style. Wrapping may break inside a word, so a long URL
// in an error still fits.
void captionLine(Gtk::Label& label, const char* name, const char* tone) {
  label.set_name(name);
  label.set_xalign(0);
  label.set_wrap(true);
  label.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  label.add_css_class("caption");
  label.add_css_class(tone);
}

// Puts the model's text in a field only when it differs, so typing keeps its cursor.
void showDraft(Gtk::Editable& field, const std::string& text) {
  // raw() compares the plain bytes, without ustring's locale-aware comparison, so any real
  // difference in the text counts.
  if (field.get_text().raw() != text) field.set_text(text);
}

}  // namespace

GitRemoteControls::GitRemoteControls(SyncModel& model) : Gtk::Box(Gtk::Orientation::VERTICAL, 10), model_(model) {
  auto* intro = Gtk::make_managed<Gtk::Label>(
      "Sync this workspace's history to a git remote you own. Wrenfold runs no server and never sees your notes.");
  captionLine(*intro, "rt.gitSync.intro", "dim-label");
  append(*intro);

  url_.set_name(git_remote_controls_names::kUrl);
  url_.set_placeholder_text("https://github.com/you/notes.git");
  username_.set_name(git_remote_controls_names::kUsername);
  username_.set_placeholder_text("Your account name on the host");
  token_.set_name(git_remote_controls_names::kToken);
  // The token is hidden as it is typed, and the icon lets the user check it.
  token_.set_show_peek_icon(true);
  fields_.set_row_spacing(6);
  fields_.set_column_spacing(12);
  addField(0, "Remote URL", url_);
  addField(1, "Username", username_);
  addField(2, "Token", token_);
  append(fields_);
  // Typing "a" sets the draft to "a"; if the model then signals a change, show() finds the field
  // already equal and leaves it alone. The check stops the other direction, where show() fills the
  // field and that would be sent back as an edit.
  url_.signal_changed().connect([this] {
    if (!showing_) model_.setUrlDraft(url_.get_text());
  });
  username_.signal_changed().connect([this] {
    if (!showing_) model_.setUsernameDraft(username_.get_text());
  });
  token_.signal_changed().connect([this] {
    if (!showing_) model_.setTokenDraft(token_.get_text());
  });

  save_.set_name(git_remote_controls_names::kSave);
  save_.signal_clicked().connect([this] { model_.saveRemote(); });
  test_.set_name(git_remote_controls_names::kTest);
  test_.signal_clicked().connect([this] { model_.testConnection(); });
  progress_.set_name(git_remote_controls_names::kProgress);
  buttons_.set_valign(Gtk::Align::CENTER);
  buttons_.append(save_);
  buttons_.append(test_);
  buttons_.append(progress_);
  append(buttons_);

  status_.set_name(git_remote_controls_names::kStatus);
  status_.add_css_class("dim-label");
  statusText_.set_name("rt.gitSync.status.text");
  statusText_.add_css_class("caption");
  status_.append(statusIcon_);
  status_.append(statusText_);
  append(status_);

  captionLine(error_, git_remote_controls_names::kError, "error");
  append(error_);
  success_.set_name(git_remote_controls_names::kSuccess);
  auto* successLine = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  auto* successIcon = Gtk::make_managed<Gtk::Image>();
  successIcon->set_from_icon_name("emblem-ok-symbolic");
  successLine->add_css_class("success");
  captionLine(successText_, "rt.gitSync.successText", "success");
  successLine->append(*successIcon);
  successLine->append(successText_);
  captionLine(pulled_, git_remote_controls_names::kPulled, "dim-label");
  success_.append(*successLine);
  success_.append(pulled_);
  append(success_);

  disconnect_.set_name(git_remote_controls_names::kDisconnect);
  disconnect_.add_css_class("destructive-action");
  disconnect_.set_halign(Gtk::Align::START);
  // Asked first; the workspace's history itself stays.
  disconnect_.signal_clicked().connect([this] {
    confirmFrom(disconnect_, "Disconnect Remote?",
                "This workspace stops syncing with its remote, and the saved token is forgotten. The history here "
                "and on the remote stays.",
                "Disconnect", [this] { model_.disconnect(); });
  });
  append(disconnect_);

  changed_ = model_.changed.connect([this] { show(); });
  // Runs after the field handlers are connected, so even this first fill relies on showing_.
  show();
}

// The model can outlive the form, and its next signal would otherwise call show() on a destroyed
// object.
GitRemoteControls::~GitRemoteControls() { changed_.disconnect(); }

// Puts the title in column 0 and the field in column 1 of the same row. The label is managed by
// the grid, while the field is a widget the caller owns.
void GitRemoteControls::addField(int row, const char* title, Gtk::Widget& field) {
  auto* label = Gtk::make_managed<Gtk::Label>(title);
  label->set_xalign(0);
  field.set_hexpand(true);
  fields_.attach(*label, 0, row);
  fields_.attach(field, 1, row);
}

void GitRemoteControls::show() {
  // One plan is taken at the start, so all the widgets below reflect the same moment.
  const GitRemoteControlsPlan plan = planGitRemoteControls(model_);
  showing_ = true;
  showDraft(url_, model_.urlDraft());
  showDraft(username_, model_.usernameDraft());
  showDraft(token_, model_.tokenDraft());
  // The flag can end here because only the three fields have handlers that write back to the
  // model.
  showing_ = false;
  token_.property_placeholder_text() = plan.tokenPrompt;
  save_.set_sensitive(plan.canSave);
  test_.set_sensitive(plan.canTest);
  progress_.set_visible(plan.busy);
  progress_.set_spinning(plan.busy);
  status_.set_visible(plan.status.has_value());
  // Without a status, the old text and icon stay in the hidden line until the next one replaces
  // them.
  if (plan.status) {
    statusText_.set_text(plan.status->text);
    statusIcon_.set_from_icon_name(plan.status->icon);
  }
  error_.set_visible(plan.error.has_value());
  error_.set_text(plan.error.value_or(""));
  success_.set_visible(plan.success.has_value());
  successText_.set_text(plan.success.value_or(""));
  // This label sits inside success_, so a pull summary is seen only together with a success
  // message.
  pulled_.set_visible(plan.pullSummary.has_value());
  pulled_.set_text(plan.pullSummary.value_or(""));
  disconnect_.set_visible(plan.canDisconnect);
}

}  // namespace wren::app
