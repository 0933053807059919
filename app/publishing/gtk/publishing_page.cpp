/*
 * Lists the publishing profiles in a settings tab and edits them in a sheet. The list is rebuilt
 * from the model whenever it signals a change, and its buttons call the model or start the form.
 * For the sheet, form_ holds the truth: an edit goes from the fields through formEdited() into
 * form_, and showForm() then puts form_ back on the fields, with its messages and the state of
 * Save. The sheet's buttons change form_ first and then call showForm(), which closes the sheet
 * once form_ is no longer showing.
 */
#include "publishing/gtk/publishing_page.hpp"

#include "platform/gtk_dialogs.hpp"
#include "platform/icon_image.hpp"

#include <adwaita.h>

namespace wren::app {

namespace core = wrenfold_core;

namespace {

Gtk::Button* iconButton(const char* icon, const char* name, const std::string& label) {
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->set_icon_name(icon);
  button->set_name(name);
  button->add_css_class("flat");
  button->set_valign(Gtk::Align::CENTER);
  button->set_tooltip_text(label);
  // An icon has no text for a screen reader to speak, so the label is given as the accessible name
  // too. The -1 ends the argument list.
  gtk_accessible_update_property(GTK_ACCESSIBLE(button->gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, label.c_str(), -1);
  return button;
}

Gtk::Label* formLine(const char* name, const char* tone) {
  auto* label = Gtk::make_managed<Gtk::Label>();
  label->set_name(name);
  label->add_css_class("caption");
  label->add_css_class(tone);
  label->set_wrap(true);
  label->set_xalign(0);
  return label;
}

}  // namespace

PublishingPage::PublishingPage(const SettingsHost& target, std::shared_ptr<PublishingModel> publishing)
    : SettingsPage(PanelState::SettingsTab::publishing, "Publishing", "mail-send-symbolic"),
      target_(target),
      publishing_(std::move(publishing)) {
  GtkWidget* group = settingsGroup("Publishing Profiles");
  empty_.set_name(publishing_names::kEmpty);
  empty_.add_css_class("dim-label");
  empty_.set_xalign(0);
  list_.set_name(publishing_names::kList);
  list_.set_selection_mode(Gtk::SelectionMode::NONE);
  list_.add_css_class("boxed-list");
  scroller_.set_child(list_);
  scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scroller_.set_size_request(-1, 120);
  add_.set_name(publishing_names::kAdd);
  add_.set_halign(Gtk::Align::START);
  // The form is started before the sheet opens, because openForm() runs showForm(), which closes
  // the sheet again when form_ is not showing. Edit keeps the same order.
  add_.signal_clicked().connect([this] {
    form_.startAdding();
    openForm();
  });
  content_.append(empty_);
  content_.append(scroller_);
  content_.append(add_);
  adw_preferences_group_add(ADW_PREFERENCES_GROUP(group), GTK_WIDGET(content_.gobj()));
  addGroup(group);

  keep(publishing_->changed.connect([this] { showProfiles(); }));
  showProfiles();
}

PublishingPage::~PublishingPage() = default;

void PublishingPage::showProfiles() {
  const auto& profiles = publishing_->publishingProfiles();
  empty_.set_visible(profiles.empty());
  scroller_.set_visible(!profiles.empty());
  while (Gtk::Widget* row = list_.get_first_child()) list_.remove(*row);
  // Every row is made anew on each change, so the mark and the disabled Set Default button move to
  // the new default without any row being updated in place.
  const auto named = publishing_->defaultProfile();
  const std::string defaultId = named ? named->id : "";
  for (const auto& profile : profiles) list_.append(*profileRow(profile, defaultId));
}

Gtk::Widget* PublishingPage::profileRow(const core::PublishingProfile& profile, const std::string& defaultId) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  row->set_name(publishing_names::kRow);
  row->set_margin(8);
  auto* text = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
  text->set_hexpand(true);
  auto* name = Gtk::make_managed<Gtk::Label>(profile.name);
  name->set_xalign(0);
  name->set_ellipsize(Pango::EllipsizeMode::END);
  auto* site = Gtk::make_managed<Gtk::Label>(profile.siteUrl);
  site->set_xalign(0);
  site->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
  site->add_css_class("caption");
  site->add_css_class("dim-label");
  text->append(*name);
  text->append(*site);
  row->append(*text);

  const bool isDefault = profile.id == defaultId;
  if (isDefault) {
    auto* mark = iconImage("object-select-symbolic");
    mark->set_name(publishing_names::kDefaultMark);
    mark->add_css_class("success");
    mark->set_tooltip_text("Default profile");
    row->append(*mark);
  }
  auto* edit = iconButton("document-edit-symbolic", publishing_names::kEdit, "Edit " + profile.name);
  // The capture copies the profile: the parameter is a reference into the model's list, which may
  // have changed by the time of the click. The id and name below are copied for the same reason.
  edit->signal_clicked().connect([this, profile] {
    form_.startEditing(profile);
    openForm();
  });
  auto* setDefault = Gtk::make_managed<Gtk::Button>("Set Default");
  setDefault->set_name(publishing_names::kSetDefault);
  setDefault->set_valign(Gtk::Align::CENTER);
  setDefault->set_sensitive(!isDefault);
  setDefault->signal_clicked().connect([this, id = profile.id] { publishing_->setDefaultProfile(id); });
  auto* remove = iconButton("user-trash-symbolic", publishing_names::kDelete, "Delete " + profile.name);
  remove->add_css_class("error");
  // The button is used only during its own click, to place the question. The confirmed action
  // captures the id and not the button, because a model change can rebuild the rows while the
  // question is open.
  remove->signal_clicked().connect([this, remove, id = profile.id, name = profile.name] {
    confirmFrom(*remove, "Delete " + name + "?", "The profile and its saved API key are removed from this device.",
                "Delete", [this, id] { publishing_->deleteProfile(id); });
  });
  row->append(*edit);
  row->append(*setDefault);
  row->append(*remove);
  return row;
}

void PublishingPage::openForm() {
  // Without a settings window there is nothing to put the sheet over, so no form opens.
  if (!target_.settingsWindow) return;
  Gtk::Window& sheet = sheet_.open(*Glib::wrap(target_.settingsWindow), publishing_names::kSheet, "Publishing Profile",
                                   350, -1);
  sheet.set_resizable(false);
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 12);
  column->set_margin(16);
  column->set_size_request(350, -1);

  formTitle_ = Gtk::make_managed<Gtk::Label>();
  formTitle_->set_name(publishing_names::kTitle);
  formTitle_->add_css_class("heading");
  column->append(*formTitle_);

  // The field comes in twice because Gtk::Editable is an interface apart from Gtk::Widget: one
  // reference gives the changed signal, the other the name and the place in the column.
  const auto field = [&](Gtk::Editable& entry, const char* name, Gtk::Widget& widget) {
    widget.set_name(name);
    entry.signal_changed().connect([this] { formEdited(); });
    column->append(widget);
  };
  name_ = Gtk::make_managed<Gtk::Entry>();
  name_->set_placeholder_text("Profile Name");
  field(*name_, publishing_names::kName, *name_);
  siteUrl_ = Gtk::make_managed<Gtk::Entry>();
  siteUrl_->set_placeholder_text("Site URL");
  siteUrl_->set_input_purpose(Gtk::InputPurpose::URL);
  field(*siteUrl_, publishing_names::kSiteUrl, *siteUrl_);
  apiKey_ = Gtk::make_managed<Gtk::PasswordEntry>();
  apiKey_->set_show_peek_icon(true);
  field(*apiKey_, publishing_names::kApiKey, *apiKey_);

  auto* draftRow = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
  auto* draftLabel = Gtk::make_managed<Gtk::Label>("Publish as Draft");
  draftLabel->set_hexpand(true);
  draftLabel->set_xalign(0);
  draft_ = Gtk::make_managed<Gtk::Switch>();
  draft_->set_name(publishing_names::kDraft);
  draft_->set_valign(Gtk::Align::CENTER);
  // A switch is not an editable, so its active property is watched instead; it ends in the same
  // formEdited().
  draft_->property_active().signal_changed().connect([this] { formEdited(); });
  draftRow->append(*draftLabel);
  draftRow->append(*draft_);
  column->append(*draftRow);

  validation_ = formLine(publishing_names::kValidation, "error");
  refusal_ = formLine(publishing_names::kRefusal, "error");
  column->append(*validation_);
  column->append(*refusal_);

  auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  auto* cancel = Gtk::make_managed<Gtk::Button>("Cancel");
  cancel->set_name(publishing_names::kCancel);
  cancel->signal_clicked().connect([this] {
    form_.cancel();
    showForm();
  });
  auto* space = Gtk::make_managed<Gtk::Box>();
  space->set_hexpand(true);
  save_ = Gtk::make_managed<Gtk::Button>("Save");
  save_->set_name(publishing_names::kSave);
  save_->add_css_class("suggested-action");
  // A save that leaves the form showing keeps the sheet open, and showForm() then displays any
  // refusal; otherwise showForm() closes it.
  save_->signal_clicked().connect([this] {
    form_.save(*publishing_);
    showForm();
  });
  buttons->append(*cancel);
  buttons->append(*space);
  buttons->append(*save_);
  column->append(*buttons);
  sheet.set_child(*column);

  // The platform's close, Escape and Ctrl+W only put the form away.
  sheet.signal_close_request().connect(
      [this] {
        // Returning true stops GTK's own handling, which would destroy a window that sheet_ owns.
        // The sheet goes away through showForm() instead, as with Cancel.
        form_.cancel();
        showForm();
        return true;
      },
      false);
  // The fields are filled before the window is presented, so it does not first appear empty.
  showForm();
  sheet.present();
  name_->grab_focus();
}

// Puts the form on its fields, or puts the sheet away once the form is done.
void PublishingPage::showForm() {
  if (!sheet_) return;
  if (!form_.showing) {
    sheet_.close();
    // The closed window is freed later from an idle, and these children with it. Clearing the
    // pointers keeps them from dangling, and a null name_ makes a late formEdited() return at
    // once.
    formTitle_ = nullptr;
    name_ = siteUrl_ = nullptr;
    apiKey_ = nullptr;
    draft_ = nullptr;
    validation_ = refusal_ = nullptr;
    save_ = nullptr;
    return;
  }
  // Setting a field emits its change signal at once, and formEdited() copies all the fields into
  // form_. Without this flag, filling a new sheet for a profile named "Blog" would set name_, then
  // read the still empty siteUrl_ and overwrite the stored URL before it was shown.
  filling_ = true;
  formTitle_->set_text(form_.title());
  // Only a changed text is put back, so the cursor stays where the user types.
  for (auto [field, text] : {std::pair<Gtk::Editable*, const std::string*>{name_, &form_.name},
                             {siteUrl_, &form_.siteUrl},
                             {apiKey_, &form_.apiKey}}) {
    if (field->get_text().raw() != *text) field->set_text(*text);
  }
  // The prompt for the key depends on the form's state, so placeholder and accessible name are set
  // on each pass. Each temporary string lives until its call returns.
  g_object_set(apiKey_->gobj(), "placeholder-text", form_.keyTitle().c_str(), nullptr);
  gtk_accessible_update_property(GTK_ACCESSIBLE(apiKey_->gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 form_.keyTitle().c_str(), -1);
  draft_->set_active(form_.asDraft);
  filling_ = false;
  const auto line = form_.validationLine();
  validation_->set_text(line.value_or(""));
  validation_->set_visible(line.has_value());
  refusal_->set_text(form_.refusal.value_or(""));
  refusal_->set_visible(form_.refusal.has_value());
  save_->set_sensitive(form_.canSave());
}

// Any edit copies all four values, then showForm() refreshes the messages and Save. This does not
// loop: filling_ blocks signals raised by the refresh. The null check covers a change arriving
// when no form is open.
void PublishingPage::formEdited() {
  if (filling_ || !name_) return;
  form_.name = name_->get_text();
  form_.siteUrl = siteUrl_->get_text();
  form_.apiKey = apiKey_->get_text();
  form_.asDraft = draft_->get_active();
  showForm();
}

}  // namespace wren::app
