/*
 * Puts the feedback model on screen as a GTK window with two pages, a form and a thank-you view.
 * follow() decides whether the window is up, build() creates the widgets, and show() copies the
 * model's state onto them. Input travels the other way: handlers pass text, sends and closing to
 * the model, and the next follow() brings the result back. show() relies on the widget pointers
 * that build() sets, and showing_ keeps its own writes to the text fields from being reported as
 * typing.
 */
#include "reports/gtk/feedback_sheet.hpp"

#include "platform/icon_image.hpp"

namespace wren::app {

namespace {

// An empty box that takes up the spare room along one axis and so pushes its neighbours apart. One
// between "Cancel" and "Send" puts them at opposite ends of the row; one above and one below a
// group centres it.
Gtk::Box* flexibleSpace(Gtk::Orientation orientation) {
  auto* space = Gtk::make_managed<Gtk::Box>();
  if (orientation == Gtk::Orientation::VERTICAL) {
    space->set_vexpand(true);
  } else {
    space->set_hexpand(true);
  }
  return space;
}

}  // namespace

// No window is made here; that waits for follow(). The parent is held by reference and has to
// outlive this object.
FeedbackSheet::FeedbackSheet(Gtk::Window& parent, std::shared_ptr<FeedbackModel> model)
    : parent_(parent), model_(std::move(model)) {}

FeedbackSheet::~FeedbackSheet() = default;

// Both conditions must hold, so losing the host role takes the sheet away even while the model
// still asks for it. show() writes through pointers set in build(), so it runs only when keepShown
// returns true.
void FeedbackSheet::follow(bool hostsAppSheets) {
  if (sheet_.keepShown(hostsAppSheets && model_->showingFeedbackSheet(), [this] { build(); })) show();
}

// Sets the widget pointers afresh. The widgets are managed, so their containers own them and the
// members only borrow: they must not be used once the window is gone.
void FeedbackSheet::build() {
  // Escape is "Cancel" on the form, and closes the thank-you view too.
  Gtk::Window& sheet = sheet_.openDismissable(parent_, feedback_form_names::kSheet, "Send Feedback", 460, 430,
                                              [this] { model_->setShowingFeedbackSheet(false); });
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 14);
  column->set_margin(20);
  // The 460 by 430 passed above less the margin of 20 on both sides: 460 - 40 = 420 and 430 - 40 =
  // 390.
  column->set_size_request(420, 390);
  column->append(*sheetLine("Send Feedback", "heading"));
  pages_ = Gtk::make_managed<Gtk::Stack>();
  pages_->set_vexpand(true);
  // Both pages exist from the start, and show() switches between them by these names, so a name
  // changed here has to change there too.
  pages_->add(buildForm(), "form");
  pages_->add(buildThanks(), "thanks");
  column->append(*pages_);
  sheet.set_child(*column);

}

Gtk::Widget& FeedbackSheet::buildForm() {
  auto* form = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 14);
  auto* intro = sheetLine("Bugs, requests, or anything that got in your way. This goes straight to the developer — it "
                         "is not a support ticket system, but it is read.",
                         "caption");
  intro->add_css_class("dim-label");
  form->append(*intro);

  message_ = Gtk::make_managed<Gtk::TextView>();
  message_->set_name(feedback_form_names::kMessage);
  message_->set_wrap_mode(Gtk::WrapMode::WORD_CHAR);
  message_->set_top_margin(6);
  message_->set_left_margin(6);
  message_->set_right_margin(6);
  auto* messageBox = Gtk::make_managed<Gtk::ScrolledWindow>();
  // With no horizontal scrolling a long line has to wrap. The height request below is 140 with the
  // width left open (-1), and longer text scrolls vertically.
  messageBox->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  messageBox->set_size_request(-1, 140);
  messageBox->set_child(*message_);
  auto* messageFrame = Gtk::make_managed<Gtk::Frame>();
  messageFrame->set_child(*messageBox);
  form->append(*messageFrame);
  // Hands the whole text to the model on every edit. When show() replaces the text, GTK deletes
  // the old and inserts the new, each with its own "changed"; without the check the model would
  // briefly be given an empty message.
  message_->get_buffer()->signal_changed().connect([this] {
    if (!showing_) model_->setMessage(message_->get_buffer()->get_text());
  });

  auto* checkRow = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
  warning_ = sheetLine("", "caption");
  warning_->set_name(feedback_form_names::kWarning);
  warning_->add_css_class("warning");
  warning_->set_valign(Gtk::Align::START);
  checkRow->append(*warning_);
  // The spacer, not the warning, keeps the counter at the right edge, so it stays there while the
  // warning is hidden.
  checkRow->append(*flexibleSpace(Gtk::Orientation::HORIZONTAL));
  counter_ = Gtk::make_managed<Gtk::Label>();
  counter_->set_name(feedback_form_names::kCounter);
  counter_->add_css_class("caption");
  counter_->add_css_class("numeric");
  counter_->set_valign(Gtk::Align::START);
  checkRow->append(*counter_);
  form->append(*checkRow);

  auto* contactGroup = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 4);
  contactGroup->append(*sheetLine("How can we reach you? (Optional)", "caption"));
  contact_ = Gtk::make_managed<Gtk::Entry>();
  contact_->set_name(feedback_form_names::kContact);
  contact_->set_placeholder_text("Email, or any handle you prefer");
  // The same guard as for the message: only the user's edits reach the model, not the text show()
  // writes.
  contact_->signal_changed().connect([this] {
    if (!showing_) model_->setContact(contact_->get_text());
  });
  contactGroup->append(*contact_);
  form->append(*contactGroup);
  auto* note = sheetLine("Your app version and platform are sent with this. Your documents are not.", "caption");
  note->add_css_class("dim-label");
  form->append(*note);

  failure_ = sheetLine("", "caption");
  failure_->set_name(feedback_form_names::kFailure);
  failure_->add_css_class("error");
  form->append(*failure_);
  // Takes the height left over, so the buttons sit at the bottom whether or not the failure line
  // is visible.
  form->append(*flexibleSpace(Gtk::Orientation::VERTICAL));

  auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
  auto* cancel = Gtk::make_managed<Gtk::Button>("Cancel");
  cancel->set_name(feedback_form_names::kCancel);
  // Closing does not stop a send: its outcome is kept for the model.
  cancel->signal_clicked().connect([this] { model_->setShowingFeedbackSheet(false); });
  buttons->append(*cancel);
  buttons->append(*flexibleSpace(Gtk::Orientation::HORIZONTAL));
  sending_ = Gtk::make_managed<Gtk::Spinner>();
  sending_->set_name(feedback_form_names::kSending);
  buttons->append(*sending_);
  send_ = Gtk::make_managed<Gtk::Button>("Send");
  send_->set_name(feedback_form_names::kSend);
  send_->add_css_class("suggested-action");
  // Nothing is passed along: the handlers above have already given the model the message and
  // contact as they were typed.
  send_->signal_clicked().connect([this] { model_->submit(); });
  buttons->append(*send_);
  form->append(*buttons);
  return *form;
}

// Built together with the form, before any outcome is known, so the title and line stay empty here
// and show() words them. The spacers at the top and below the middle group share the spare height
// and centre it.
Gtk::Widget& FeedbackSheet::buildThanks() {
  auto* thanks = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
  thanks->set_name(feedback_form_names::kThanks);
  thanks->append(*flexibleSpace(Gtk::Orientation::VERTICAL));
  auto* middle = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 10);
  auto* mark = iconImage("emblem-ok-symbolic");
  mark->set_pixel_size(40);
  mark->add_css_class("success");
  middle->append(*mark);
  thanksTitle_ = Gtk::make_managed<Gtk::Label>();
  thanksTitle_->set_name(feedback_form_names::kThanksTitle);
  thanksTitle_->add_css_class("title-3");
  middle->append(*thanksTitle_);
  thanksLine_ = Gtk::make_managed<Gtk::Label>();
  thanksLine_->set_wrap(true);
  thanksLine_->set_justify(Gtk::Justification::CENTER);
  thanksLine_->add_css_class("dim-label");
  middle->append(*thanksLine_);
  thanks->append(*middle);
  thanks->append(*flexibleSpace(Gtk::Orientation::VERTICAL));
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
  row->append(*flexibleSpace(Gtk::Orientation::HORIZONTAL));
  done_ = Gtk::make_managed<Gtk::Button>("Done");
  done_->set_name(feedback_form_names::kDone);
  done_->add_css_class("suggested-action");
  done_->signal_clicked().connect([this] { model_->setShowingFeedbackSheet(false); });
  row->append(*done_);
  thanks->append(*row);
  return *thanks;
}

// Brings the widgets in line with the model and can be repeated at will. After a successful send
// only the thank-you page is updated and the method returns early, leaving the form's widgets as
// they were.
void FeedbackSheet::show() {
  const auto& outcome = model_->outcome();
  // Null both when there is no outcome and when the outcome is of another kind; either way the
  // form is shown.
  const auto* sent = outcome ? std::get_if<FeedbackModel::Sent>(&*outcome) : nullptr;
  pages_->set_visible_child(sent ? "thanks" : "form");
  if (sent) {
    thanksTitle_->set_text(sent->duplicate ? "Already received" : "Thank you");
    thanksLine_->set_text(sent->duplicate ? "We already had this message — there is no need to send it again."
                                          : "Your feedback has been sent.");
    // Return activates the default widget, so it has to be a button on the visible page: "Done"
    // here, "Send" at the end of the form's path.
    sheet_.get()->set_default_widget(*done_);
    return;
  }
  showing_ = true;
  // Typed text comes back from the model unchanged. Writing it again would move the cursor on
  // every key, so a field is written only when it differs, for instance when a newly built form
  // receives text the model still holds.
  if (std::string(message_->get_buffer()->get_text()) != model_->message()) message_->get_buffer()->set_text(model_->message());
  if (std::string(contact_->get_text()) != model_->contact()) contact_->set_text(model_->contact());
  showing_ = false;

  const bool sending = model_->isSending();
  // The fields are locked while a send runs, so the text cannot be edited under it; they open
  // again on the next call after it ends.
  message_->set_sensitive(!sending);
  contact_->set_sensitive(!sending);
  const auto check = model_->validation();
  const auto remark = model_->validationMessage();
  warning_->set_visible(remark.has_value());
  warning_->set_text(remark.value_or(""));
  counter_->set_text(std::to_string(check.characterCount) + "/" + std::to_string(check.characterLimit));
  // Reaching the limit is still fine; only going past it warns. With a limit of 100, "100/100"
  // stays dim and "101/100" takes the warning style. Each branch removes the other's class first,
  // since classes add up and the label is reused.
  if (check.characterCount > check.characterLimit) {
    counter_->remove_css_class("dim-label");
    counter_->add_css_class("warning");
  } else {
    counter_->remove_css_class("warning");
    counter_->add_css_class("dim-label");
  }
  // A failure appears on the form itself, with the message and contact still in place. Without one
  // the line is emptied and hidden, so an old failure does not linger.
  const auto* failed = outcome ? std::get_if<FeedbackModel::Failed>(&*outcome) : nullptr;
  failure_->set_visible(failed != nullptr);
  failure_->set_text(failed ? failed->text : "");
  sending_->set_visible(sending);
  sending ? sending_->start() : sending_->stop();
  // The check alone is not enough: valid text stays valid during a send, so the button is also
  // disabled until that send ends.
  send_->set_sensitive(check.canSend && !sending);
  sheet_.get()->set_default_widget(*send_);
}

}  // namespace wren::app
