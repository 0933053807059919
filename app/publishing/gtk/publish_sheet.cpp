/*
 * Shows the publish dialog as a picture of the publishing model. The model's changed signal leads
 * to follow(), which opens or closes the window to match the model's showing flag and, while it is
 * open, has show() refresh the widgets. build() makes the widgets anew for each opening and keeps
 * pointers to those that change later. The Publish and Cancel buttons do not touch the widgets:
 * they call the model, and the sheet changes when the model signals back.
 */
#include "publishing/gtk/publish_sheet.hpp"

#include "platform/icon_image.hpp"

namespace wren::app {

namespace {

Gtk::Label* captionLabel(const std::string& text, const char* cssClass) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->add_css_class(cssClass);
  label->set_wrap(true);
  return label;
}

}  // namespace

PublishSheet::PublishSheet(Gtk::Window& parent, std::shared_ptr<PublishingModel> model,
                           std::function<void()> choosePublishingTab, std::function<void()> openSettings)
    : parent_(parent),
      model_(std::move(model)),
      choosePublishingTab_(std::move(choosePublishingTab)),
      openSettings_(std::move(openSettings)) {
  // Connected before the first follow(), which catches up with a model that already asks for the
  // sheet when this object is made.
  changed_ = model_->changed.connect([this] { follow(); });
  follow();
}

// Both handlers capture this, while the shared model and the main loop can outlive the object.
// Cutting settingsLater_ also drops a settings window still waiting for its 100 ms.
PublishSheet::~PublishSheet() {
  changed_.disconnect();
  settingsLater_.disconnect();
}

void PublishSheet::follow() {
  if (model_->showingPublishSheet() && !sheet_) {
    // A result of an earlier publish is not shown again; one the menu just started keeps its place.
    model_->clearLastResultUnlessPublishing();
    build();
    sheet_.get()->present();
  } else if (!model_->showingPublishSheet() && sheet_) {
    // The widget pointers keep their old values after this, so they may be used only while sheet_
    // is set; build() replaces them at the next opening.
    sheet_.close();
    return;
  }
  if (sheet_) show();
}

void PublishSheet::build() {
  // Closing by the window manager or Escape is the close button: the publish goes on.
  Gtk::Window& sheet = sheet_.openDismissable(parent_, publish_sheet_names::kSheet, "Publish", 400, 260,
                                              [this] { model_->setShowingPublishSheet(false); });

  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 16);
  column->set_margin(20);
  column->set_valign(Gtk::Align::CENTER);
  auto* title = Gtk::make_managed<Gtk::Label>("Publish Document");
  title->add_css_class("heading");
  column->append(*title);

  target_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
  target_->set_name(publish_sheet_names::kTarget);
  target_->append(*captionLabel("Publishing to:", "dim-label"));
  auto* profileBox = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
  profileBox->add_css_class("card");
  profileBox->set_halign(Gtk::Align::CENTER);
  auto* globe = iconImage("web-browser-symbolic");
  globe->add_css_class("accent");
  globe->set_margin_start(10);
  profileBox->append(*globe);
  auto* profileText = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
  profileText->set_margin(8);
  profileName_ = Gtk::make_managed<Gtk::Label>();
  profileName_->set_xalign(0);
  profileUrl_ = captionLabel("", "caption");
  profileUrl_->add_css_class("dim-label");
  profileUrl_->set_xalign(0);
  profileText->append(*profileName_);
  profileText->append(*profileUrl_);
  profileBox->append(*profileText);
  target_->append(*profileBox);
  column->append(*target_);

  noDefault_ = captionLabel("No default profile selected. Please configure in Settings > Publishing.", "warning");
  noDefault_->set_name(publish_sheet_names::kNoDefault);
  noDefault_->set_justify(Gtk::Justification::CENTER);
  column->append(*noDefault_);

  progress_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
  progress_->set_name(publish_sheet_names::kProgress);
  progress_->set_halign(Gtk::Align::CENTER);
  auto* spinner = Gtk::make_managed<Gtk::Spinner>();
  spinner->start();
  progress_->append(*spinner);
  progress_->append(*Gtk::make_managed<Gtk::Label>("Publishing..."));
  column->append(*progress_);

  result_ = Gtk::make_managed<Gtk::Label>();
  result_->set_name(publish_sheet_names::kResult);
  result_->set_wrap(true);
  result_->set_selectable(true);
  column->append(*result_);

  auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
  close_ = Gtk::make_managed<Gtk::Button>("Cancel");
  close_->set_name(publish_sheet_names::kClose);
  close_->signal_clicked().connect([this] { model_->setShowingPublishSheet(false); });
  auto* spacer = Gtk::make_managed<Gtk::Box>();
  spacer->set_hexpand(true);
  auto* settings = Gtk::make_managed<Gtk::Button>("Settings...");
  settings->set_name(publish_sheet_names::kSettings);
  // The order matters: the tab is chosen before settings open, the model is told to put the sheet
  // away, and settings open from a timer 100 ms later, after this click handler has returned.
  // Returning false makes the timer fire once.
  settings->signal_clicked().connect([this] {
    if (choosePublishingTab_) choosePublishingTab_();
    model_->setShowingPublishSheet(false);
    settingsLater_ = Glib::signal_timeout().connect(
        [this] {
          if (openSettings_) openSettings_();
          return false;
        },
        100);
  });
  publish_ = Gtk::make_managed<Gtk::Button>("Publish");
  publish_->set_name(publish_sheet_names::kPublish);
  publish_->add_css_class("suggested-action");
  publish_->signal_clicked().connect([this] {
    // The default profile is looked up at the click rather than when the sheet was built, so a
    // default changed meanwhile is the one used. With none the click does nothing.
    if (const auto profile = model_->defaultProfile()) model_->publish(profile->id);
  });
  buttons->append(*close_);
  buttons->append(*spacer);
  buttons->append(*settings);
  buttons->append(*publish_);
  column->append(*buttons);
  sheet.set_child(*column);
  sheet.set_default_widget(*publish_);

}

void PublishSheet::show() {
  const auto profile = model_->defaultProfile();
  target_->set_visible(profile.has_value());
  noDefault_->set_visible(!profile);
  if (profile) {
    profileName_->set_text(profile->name);
    profileUrl_->set_text(profile->siteUrl);
  }
  const auto& result = model_->lastPublishResult();
  const bool publishing = model_->isPublishing();
  progress_->set_visible(publishing);
  // An earlier result stays hidden while a new publish runs, so the spinner and a result are not
  // seen together.
  result_->set_visible(!publishing && result.has_value());
  // The label is reused for each result in this window. Without removing both classes first, a
  // success after a failure would be styled as both.
  result_->remove_css_class("success");
  result_->remove_css_class("error");
  if (result) {
    // A success with a url shows that url, and one without it the fixed sentence; a failure
    // without a message reads "Failed to publish".
    result_->set_text(result->success ? result->url.value_or("Published successfully!")
                                      : result->errorMessage.value_or("Failed to publish"));
    result_->add_css_class(result->success ? "success" : "error");
  }
  close_->set_label(result && result->success ? "Close" : "Cancel");
  publish_->set_sensitive(profile.has_value() && !publishing);
}

}  // namespace wren::app
